// What the small subcommands (password, inspect) share: their one-flag,
// one-path arguments and the way they report an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "dbupdate/error.h"

namespace dbupdate::cli {

struct FlagAndPath {
  bool flag = false;
  std::string path;
};

// The arguments as an optional flag, given at most once, and one path that
// does not start with '-'; nullopt after writing usage to standard error.
std::optional<FlagAndPath> ParseFlagAndPath(const Arguments& arguments, std::string_view flag,
                                            const char* usage);

// Writes "dbupdate: error NUMBER: DESCRIPTION" to standard error; returns
// the exit status of a failed subcommand, 1.
int ReportError(const Error& error);

}  // namespace dbupdate::cli
