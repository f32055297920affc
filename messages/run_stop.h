// A request that the run in progress end early, and the error it ends with.
// The program that embeds a run asks through DBUpdate::Cancel (any thread,
// or a signal handler) or through its host's answer after a progress step;
// the run looks at the request at each progress step and at its own fixed
// points, and the database layer stops a long statement on it.
#pragma once

#include <atomic>

#include "dbupdate/error.h"

namespace dbupdate {

class StopRequest {
 public:
  // Only stores a lock-free flag: safe from any thread and a signal handler.
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
  void Clear() noexcept { requested_.store(false, std::memory_order_relaxed); }
  // The flag itself, for the database layer's statement check.
  const std::atomic<bool>& flag() const noexcept { return requested_; }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> requested_{false};
};

// Error kErrUserInterrupt with its text in the current language.
Error RunCancelledError();

}  // namespace dbupdate
