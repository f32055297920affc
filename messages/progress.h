// ShowProgress, the one routine through which a run talks to its progress
// window, and the per-thread host it draws on.
//
// A run installs its Host for the thread with a ProgressHostScope before the
// first ShowProgress call; the engine then just calls ShowProgress(text).
// Scopes nest: the previous host comes back when a scope ends.
#pragma once

#include <string_view>

#include "dbupdate/host.h"
#include "messages/run_stop.h"

namespace dbupdate {

class ProgressHostScope {
 public:
  // stop, when given, is the run's request to end early (ShowProgress below).
  explicit ProgressHostScope(Host& host, StopRequest* stop = nullptr);
  ~ProgressHostScope();
  ProgressHostScope(const ProgressHostScope&) = delete;
  ProgressHostScope& operator=(const ProgressHostScope&) = delete;

 private:
  Host* previous_;
  StopRequest* previous_stop_;
};

// The run's step check, made by ShowProgress and at the run's fixed points:
// a host whose CancelRequested answers true makes the request; a request
// made (here or by DBUpdate::Cancel) throws RunCancelledError(). Nothing
// without a stop request installed.
void CheckForStop(Host& host);

// Applies one progress message to the thread's progress window (created on
// first use by the host):
//   "#"        only advances the icon;
//   "@"        shows again the text that the last plain text replaced;
//   "|n"       drives the bar: -1 shows it, -2 hides it, below -2 sets the
//              maximum |n|, 0 or more sets the position (n is the decimal
//              number after the bar, halves rounded to even, 0 when none);
//   otherwise  saves the current line and shows the text.
// Every call but a bar command advances the icon; every call brings the
// window to the front, lets the host process its events and then makes the
// step check (CheckForStop). The saved text belongs to the thread and
// survives from run to run.
// Throws Error 91 when no host is installed on the thread; a bar position
// outside the bar's range throws the window's error; once the host is done,
// a pending stop request throws its InterruptionError.
void ShowProgress(std::string_view text);

}  // namespace dbupdate
