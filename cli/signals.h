// The command's answer to SIGINT, SIGTERM and SIGHUP while it runs: each
// asks the run to stop (common/stop_request.h), which then ends as an
// error does; the command exits with 128 + the signal's number. The
// handlers are installed without SA_RESTART, so a question waiting at the
// terminal returns at once.
#pragma once

#include <csignal>

namespace dbupdate::cli {

class StopOnSignals {
 public:
  StopOnSignals();
  // Puts the handlers that were there back.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction previous_[3]{};
};

// 128 + the signal that stopped the run; 0 when no signal did.
int ExitStatusOfStop();

// Test seam: when the environment names a progress text in
// DBUPDATE_TEST_PAUSE_AT, the command stops at the first text that starts
// with it, says so on standard error and waits for a signal.
void PauseIfAsked(const char* text);

}  // namespace dbupdate::cli
