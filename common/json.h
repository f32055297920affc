// Writing JSON strings for every document the project prints: quotes,
// backslashes and control bytes escaped, and any byte that is not part of
// valid UTF-8 written as U+FFFD, so the document is valid UTF-8 whatever
// bytes a name or a message holds.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate {

// text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace dbupdate
