// What the small subcommands (password, inspect) share: their one-flag,
// one-path arguments and the way they report an error.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "dbupdate/error.h"

namespace dbupdate::cli {

struct FlagAndPath {
  std::string flag;  // the one of the flags given; "" for none
  std::string path;
};

// The arguments as at most one of the flags, given once, and one path that
// does not start with '-'; nullopt after writing usage to standard error.
std::optional<FlagAndPath> ParseFlagAndPath(const Arguments& arguments,
                                            std::initializer_list<std::string_view> flags,
                                            const char* usage);

// Writes "dbupdate: error NUMBER: DESCRIPTION" to standard error; returns
// the exit status of a failed subcommand, 1.
int ReportError(const Error& error);

}  // namespace dbupdate::cli
