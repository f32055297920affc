/*
 * Turns a pending stop signal into the error that ends a run, with the signal named after the
 * catalogue's text.
 */
#include "messages/interruption.h"

#include <csignal>
#include <string>

#include "common/stop_request.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"

namespace dbupdate {
namespace {

std::string SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      // A signal without a name here still shows in the message, as its decimal number.
      return std::to_string(signal_number);
  }
}

}  // namespace

Error InterruptionError(int signal_number) {
  return Error(kErrUserInterrupt, GetMessage(105) + SignalName(signal_number), "dbupdate.control");
}

void ThrowIfStopPending() {
  if (StopPending()) throw InterruptionError(StopSignal());
}

}  // namespace dbupdate
