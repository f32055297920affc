// The error a run ends with when a signal asked it to stop: number 18 with
// the catalogue's text and the signal's name.
#pragma once

#include "dbupdate/error.h"

namespace dbupdate {

Error InterruptionError(int signal_number);

// Throws InterruptionError when a stop is pending (common/stop_request.h).
void ThrowIfStopPending();

}  // namespace dbupdate
