/*
 * Sorts a subcommand's arguments into one optional flag and one required path, in either order,
 * and prints errors in one common form. A refused argument does not stop the loop; the usage text
 * is written once, after it.
 */
#include "cli/subcommand.h"

#include <algorithm>
#include <cstdio>

namespace dbupdate::cli {

std::optional<FlagAndPath> ParseFlagAndPath(const Arguments& arguments,
                                            std::initializer_list<std::string_view> flags,
                                            const char* usage) {
  FlagAndPath parsed;
  bool bad = false;
  for (const std::string& argument : arguments) {
    const bool is_flag = std::find(flags.begin(), flags.end(), argument) != flags.end();
    // A repeated or second flag fails this test, then the path test because of its leading '-',
    // and so ends as bad.
    if (is_flag && parsed.flag.empty()) {
      parsed.flag = argument;
    } else if (parsed.path.empty() && !argument.empty() && argument[0] != '-') {
      parsed.path = argument;
    } else {
      bad = true;
    }
  }
  if (bad || parsed.path.empty()) {
    std::fputs(usage, stderr);
    return std::nullopt;
  }
  return parsed;
}

int ReportError(const Error& error) {
  std::fprintf(stderr, "dbupdate: error %d: %s\n", error.number(), error.description().c_str());
  return 1;
}

}  // namespace dbupdate::cli
