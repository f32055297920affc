// A request to stop the run in progress, made by a signal handler (SIGINT,
// SIGTERM, SIGHUP) and taken up at the run's progress points and by every
// long SQLite statement, which it interrupts. Making the request only stores
// the signal's number in a lock-free atomic, so it is async-signal-safe.
#pragma once

namespace dbupdate {

// From a signal handler: asks the run to stop. A second request while one
// is pending or being taken up changes nothing.
void RequestStop(int signal_number) noexcept;

// True from a request until the run takes it up or forgets it: progress
// points throw and SQLite statements are interrupted.
bool StopPending() noexcept;

// The signal of the pending or taken request; 0 when there is none.
int StopSignal() noexcept;

// The run is ending because of the request: nothing more is interrupted,
// so it can roll back and clean up; StopSignal still tells the signal.
void TakeStop() noexcept;

// The request was answered another way (it closed the question it came
// in): as if it had never been made.
void ForgetStop() noexcept;

}  // namespace dbupdate
