// The sqlite3 shell as a test's other writer and reader: files made, edited
// and queried by it, as an application's developer or the application
// itself would, so that a test does not see only what our own layer writes.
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

// RunShell that must succeed: a failure throws with the shell's message.
void MakeWithShell(const std::string& path, const std::string& sql);

}  // namespace dbupdate::testing
