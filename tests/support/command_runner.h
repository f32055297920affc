// Runs the real dbupdate binary (found through DBUPDATE_BINARY) as a child
// process with the given arguments and extra environment, standard input
// from /dev/null, and collects its exit status and both outputs.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace dbupdate::testing {

struct CommandResult {
  int status = -1;  // the exit status; -1 when killed by a signal
  std::string out;
  std::string err;
};

using Environment = std::map<std::string, std::string>;

// The password variables and NO_COLOR are taken out of the inherited
// environment, so that only what a test sets reaches the command; the
// command runs in a session of its own, without a terminal to ask at.
CommandResult RunCommand(const std::vector<std::string>& arguments,
                         const Environment& environment = {});

// A command left running; its outputs go to files in a folder of its own.
class RunningCommand {
 public:
  RunningCommand(const std::vector<std::string>& arguments, const Environment& environment = {});
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // Standard error so far.
  std::string ErrorSoFar() const;
  // True when the command is still running.
  bool Running();
  void Kill();
  // Sends the signal to the command.
  void Signal(int signal_number);
  // Waits for the end; the result as RunCommand gives it.
  CommandResult Wait();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int wait_status_ = 0;
  bool ended_ = false;
};

}  // namespace dbupdate::testing
