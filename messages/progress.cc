/*
 * Carries each progress message to the window of the host installed on this thread, then gives the
 * run its chance to stop. ProgressHostScope installs host and stop request together as borrowed
 * pointers, so both must outlive the scope. The saved text lives outside the scopes.
 */
#include "messages/progress.h"

#include <string>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/number_text.h"

namespace dbupdate {
namespace {

thread_local Host* gProgressHost = nullptr;
thread_local StopRequest* gStopRequest = nullptr;
// The progress text that the last plain text replaced.
thread_local std::string gSavedMessage;

void ApplyBarCommand(ProgressWindow& window, std::string_view argument) {
  const int32_t n = RoundToInt32(ReadLeadingNumber(argument).value);
  if (n == -1) {
    window.SetBarVisible(true);
  } else if (n == -2) {
    window.SetBarVisible(false);
  } else if (n < -2) {
    // -1 and -2 are taken above, so the smallest maximum that can be set is 3.
    window.SetBarMaximum(-n);
  } else {
    window.SetBarValue(n);
  }
}

}  // namespace

ProgressHostScope::ProgressHostScope(Host& host, StopRequest* stop)
    : previous_(gProgressHost), previous_stop_(gStopRequest) {
  gProgressHost = &host;
  gStopRequest = stop;
}

ProgressHostScope::~ProgressHostScope() {
  gProgressHost = previous_;
  gStopRequest = previous_stop_;
}

void CheckForStop(Host& host) {
  if (gStopRequest == nullptr) return;
  if (host.CancelRequested()) gStopRequest->Request();
  if (gStopRequest->Requested()) throw RunCancelledError();
}

void ShowProgress(std::string_view text) {
  if (gProgressHost == nullptr) {
    throw Error(kErrObjectNotSet, "Object variable not set: no progress host on this thread");
  }
  Host& host = *gProgressHost;
  ProgressWindow& window = host.ProgressWindowInstance();
  if (!text.empty() && text.front() == '|') {
    ApplyBarCommand(window, text.substr(1));
  } else {
    if (text == "@") {
      window.SetText(gSavedMessage);
    } else if (text != "#") {
      // Read before the new text overwrites the line. "@" saves nothing, so repeating it shows the
      // same text.
      gSavedMessage = window.Text();
      window.SetText(text);
    }
    window.CambiarIcono();
  }
  window.BringToFront();
  // Events go before the check, so a cancel the host notices while processing them can end the run
  // at this same step.
  host.ProcessEvents();
  CheckForStop(host);
}

}  // namespace dbupdate
