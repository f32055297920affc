/*
 * Joins two catalogue messages, looked up at each call, into the text of the cancellation error.
 */
#include "messages/run_stop.h"

#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate {

Error RunCancelledError() {
  return Error(kErrUserInterrupt,
               GetMessage(kMsgRunInterrupted) + GetMessage(kMsgCancelledByProgram));
}

}  // namespace dbupdate
