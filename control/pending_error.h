// The pending error: the one error a run caught, kept for the thread until
// Update raises it after the progress window has gone. Number 0 means none.
#pragma once

#include <cstdint>
#include <string>

#include "dbupdate/error.h"
#include "dbupdate/host.h"

namespace dbupdate {

struct PendingError {
  int32_t number = 0;
  std::string description;
  int32_t help_context = 0;
  std::string help_file;
  std::string source;
};

// The record of this thread, shared by every control on it.
PendingError& ThePendingError();

// Fills the record from an error the run caught.
void RecordPendingError(const Error& error);

// Sets the pointer to the default one (a failed run has not put it back)
// and throws the pending record as an Error.
[[noreturn]] void RaisePendingError(Host& host);

}  // namespace dbupdate
