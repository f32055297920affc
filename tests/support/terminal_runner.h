// Runs the real dbupdate binary (found through DBUPDATE_BINARY) on a
// pseudo-terminal of its own, 80 columns wide, as a user at a terminal
// runs it: standard input, output and error are the terminal, which is the
// command's controlling terminal, so a typed interrupt character reaches it
// as the line discipline sends it. The test reads what the terminal shows
// and types into it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/command_runner.h"

namespace dbupdate::testing {

class TerminalCommand {
 public:
  TerminalCommand(const std::vector<std::string>& arguments, const Environment& environment = {});
  ~TerminalCommand();
  TerminalCommand(const TerminalCommand&) = delete;
  TerminalCommand& operator=(const TerminalCommand&) = delete;

  // Reads the screen until text has appeared on it or the command ended;
  // true when it appeared.
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60));
  // Types the bytes, as keys pressed at the terminal.
  void Type(const std::string& keys);
  // Reads to the end and waits for the command; out holds all the terminal
  // showed (err stays empty: both outputs are the terminal).
  CommandResult Wait();
  const std::string& shown() const { return shown_; }

 private:
  // Reads what is there, waiting at most the time given; false at the end.
  bool ReadSome(std::chrono::milliseconds wait);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string shown_;
  bool ended_ = false;
};

}  // namespace dbupdate::testing
