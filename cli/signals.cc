#include "cli/signals.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli/terminal.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate::cli {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> gSignal{0};
std::atomic<DBUpdate*> gControl{nullptr};
std::atomic<bool> gLineEndedAtSignal{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<DBUpdate*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// Stores the signal and cancels the run, which only stores a flag:
// async-signal-safe. The first signal is the one the exit status tells.
void Handle(int signal_number) {
  int none = 0;
  if (gSignal.compare_exchange_strong(none, signal_number)) {
    gLineEndedAtSignal.store(TerminalLineEnded());
  }
  NoteStopSignal();
  if (DBUpdate* control = gControl.load()) control->Cancel();
}

}  // namespace

StopOnSignals::StopOnSignals(DBUpdate& control) : StopOnSignals() { gControl.store(&control); }

StopOnSignals::StopOnSignals() {
  struct sigaction action {};
  action.sa_handler = &Handle;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

StopOnSignals::~StopOnSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  gControl.store(nullptr);
}

int StopSignal() { return gSignal.load(); }

bool LineEndedAtSignal() { return gLineEndedAtSignal.load(); }

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "?";
  }
}

Error SignalStopError(std::string source) {
  return Error(kErrUserInterrupt, GetMessage(kMsgRunInterrupted) + SignalName(StopSignal()),
               std::move(source));
}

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
  while (gSignal.load() == 0) sigsuspend(&before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace dbupdate::cli
