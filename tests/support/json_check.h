// A strict check that a text is one JSON document (RFC 8259) and valid
// UTF-8 throughout, for tests of what the command prints. An oracle of its
// own, written apart from the writer it checks.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::testing {

// Empty when text is valid; else what is wrong and at which byte.
std::string JsonProblem(std::string_view text);

}  // namespace dbupdate::testing
