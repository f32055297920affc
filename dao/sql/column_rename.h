// Renames a column inside SQL text kept verbatim (a CHECK expression, a
// kept index statement, a generated column), token by token, so that
// strings, comments, function names and other names stay as written.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::dao {

// The text with every reference to the column from made a quoted reference
// to to. With after_parenthesis, only what follows the first "(" is looked
// at (the name of an index or constraint before it is no reference).
std::string RenameColumnReferences(std::string_view text, std::string_view from,
                                   std::string_view to, bool after_parenthesis = false);

}  // namespace dbupdate::dao
