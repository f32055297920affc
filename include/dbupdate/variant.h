// The value that crosses the automation interface and the property bag:
// empty, Boolean, 32-bit number or text, with the coercions automation
// applies when a value of one kind is handed to a property of another.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace dbupdate {

using Variant = std::variant<std::monostate, bool, int32_t, std::string>;

// Empty gives "", a Boolean "True" or "False", a number its decimal form.
std::string ToText(const Variant& value);
// Empty gives False, a number True unless 0; a text "True" or "False" (any
// letter case, blanks around ignored) or a number. Anything else: Error 13.
bool ToBoolean(const Variant& value);
// Empty gives 0, True -1, False 0; a text must be a whole decimal number,
// rounded half to even. Error 13 for other text, Error 6 beyond 32 bits.
int32_t ToInt32(const Variant& value);
// value converted to the kind of like (empty stays as it is).
Variant CoerceLike(const Variant& value, const Variant& like);

}  // namespace dbupdate
