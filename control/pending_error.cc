/*
 * Holds one error record per thread; recording overwrites the previous one, and raising throws a
 * copy without clearing the record.
 */
#include "control/pending_error.h"

namespace dbupdate {

PendingError& ThePendingError() {
  thread_local PendingError pending;
  return pending;
}

void RecordPendingError(const Error& error) {
  // Filled in declaration order: help_context and help_file precede source, unlike Error's
  // constructor.
  ThePendingError() = {error.number(), error.description(), error.help_context(),
                       error.help_file(), error.source()};
}

void RaisePendingError(Host& host) {
  host.SetMousePointer(kPointerDefault);
  const PendingError& pending = ThePendingError();
  throw Error(pending.number, pending.description, pending.source, pending.help_context,
              pending.help_file);
}

}  // namespace dbupdate
