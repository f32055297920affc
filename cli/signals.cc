#include "cli/signals.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/stop_request.h"

namespace dbupdate::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only stores the request: async-signal-safe.
void Handle(int signal_number) { RequestStop(signal_number); }

}  // namespace

StopOnSignals::StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = &Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

StopOnSignals::~StopOnSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int ExitStatusOfStop() { return StopSignal() == 0 ? 0 : 128 + StopSignal(); }

void PauseIfAsked(const char* text) {
  static bool paused = false;
  const char* at = std::getenv("DBUPDATE_TEST_PAUSE_AT");
  if (paused || at == nullptr || *at == '\0' || !std::string_view(text).starts_with(at)) return;
  paused = true;
  // The signals are held back between the test and the wait, so that none
  // can come in between and leave the wait without end.
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  for (int signal_number : kSignals) sigaddset(&held, signal_number);
  sigprocmask(SIG_BLOCK, &held, &before);
  std::fprintf(stderr, "dbupdate: paused at %s\n", text);
  std::fflush(stderr);
  while (StopSignal() == 0) sigsuspend(&before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace dbupdate::cli
