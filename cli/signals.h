// The command's answer to SIGINT, SIGTERM and SIGHUP while a run lasts: each
// cancels the run (DBUpdate::Cancel), which then ends as an error does; the
// command exits with 128 + the signal's number. The handlers are installed
// without SA_RESTART, so a question waiting at the terminal returns at once
// (a command without a run looks at StopSignal once it has).
#pragma once

#include <csignal>
#include <string>

#include "dbupdate/dbupdate.h"

namespace dbupdate::cli {

class StopOnSignals {
 public:
  // control is the one the handlers cancel while this object lives.
  explicit StopOnSignals(DBUpdate& control);
  // Without a run to cancel: the signal is only noted.
  StopOnSignals();
  // Puts the handlers that were there back.
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction previous_[3]{};
};

// The signal that arrived while a StopOnSignals lived; 0 when none did.
int StopSignal();
// Whether the terminal's line was ended when that signal came: a ^C the
// terminal echoed then stands alone at the start of a line.
bool LineEndedAtSignal();
// "SIGINT", "SIGTERM", "SIGHUP", else the number.
const char* SignalName(int signal_number);
// The error a command stopped by StopSignal ends with: 18, naming the signal.
Error SignalStopError(std::string source = {});

// Test seam: when the environment names a progress text in
// DBUPDATE_TEST_PAUSE_AT, the command stops at the first text that starts
// with it, says so on standard error and waits for a signal.
void PauseIfAsked(const char* text);

}  // namespace dbupdate::cli
