// The sqlite3 shell as the application that uses a file: statements run on
// it and their output read back, as the application itself would, so that
// a test does not see the file only through our own layer.
#pragma once

#include <string>

namespace dbupdate::testing {

struct ShellResult {
  int status = -1;  // the shell's exit status; -1 when it did not end normally
  std::string out;
  std::string err;
};

// Runs sql through `sqlite3 -bail path` (statements on standard input, list
// mode, nulls as NULL); the file is made when it is missing.
ShellResult RunShell(const std::string& path, const std::string& sql);

}  // namespace dbupdate::testing
