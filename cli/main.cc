// The dbupdate command: entry point.
#include <cstdio>
#include <cstring>

#include "cli/commands.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("dbupdate 1.0");
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "password") == 0)
    return dbupdate::cli::PasswordCommand(dbupdate::cli::Arguments(argv + 2, argv + argc));
  if (argc >= 2 && std::strcmp(argv[1], "inspect") == 0)
    return dbupdate::cli::InspectCommand(dbupdate::cli::Arguments(argv + 2, argv + argc));
  std::fputs("usage: dbupdate [OPTIONS] REFERENCE TARGET\n", stderr);
  return 2;
}
