// Quoting names and texts into SQL, and SQLite's rule for when two names are
// one: pure text, used by every statement the layer writes.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::dao {

// "name" with inner quotes doubled: safe for any identifier.
std::string QuoteIdentifier(std::string_view name);
// 'text' with inner quotes doubled.
std::string QuoteLiteral(std::string_view text);
// True when SQLite takes the two names for one: ASCII letters compare without case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace dbupdate::dao
