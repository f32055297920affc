// The dbupdate command: hands the arguments to the subcommand they name,
// the update when they name none.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/commands.h"

int main(int argc, char** argv) {
  const dbupdate::cli::Arguments arguments(argv + 1, argv + argc);
  const dbupdate::cli::Arguments rest(arguments.empty() ? arguments.end() : arguments.begin() + 1,
                                      arguments.end());
  try {
    if (!arguments.empty() && arguments[0] == "password") return dbupdate::cli::PasswordCommand(rest);
    if (!arguments.empty() && arguments[0] == "inspect") return dbupdate::cli::InspectCommand(rest);
    return dbupdate::cli::RunUpdate(arguments);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dbupdate: %s\n", error.what());
    return 1;
  }
}
