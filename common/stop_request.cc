#include "common/stop_request.h"

#include <atomic>

namespace dbupdate {
namespace {

// The signal, and whether the request is still pending or already taken up.
std::atomic<int> gSignal{0};
std::atomic<bool> gPending{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

}  // namespace

void RequestStop(int signal_number) noexcept {
  int none = 0;
  if (gSignal.compare_exchange_strong(none, signal_number)) gPending.store(true);
}

bool StopPending() noexcept { return gPending.load(); }

int StopSignal() noexcept { return gSignal.load(); }

void TakeStop() noexcept { gPending.store(false); }

void ForgetStop() noexcept {
  gPending.store(false);
  gSignal.store(0);
}

}  // namespace dbupdate
