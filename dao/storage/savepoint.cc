#include "dao/storage/savepoint.h"

namespace dbupdate::dao {

Savepoint::Savepoint(Connection& connection, const char* name)
    : connection_(connection), name_(name) {
  connection_.Exec("SAVEPOINT " + name_);
}

Savepoint::~Savepoint() {
  if (!open_) return;
  try {
    RollBack();
  } catch (const Error&) {
    // Leaving by an error already: the one that brought us here is the one reported.
  }
}

// Once asked to end, the guard leaves the outcome to that request: a
// failed release or rollback is reported, never tried again behind it.
void Savepoint::Release() {
  open_ = false;
  connection_.Exec("RELEASE " + name_);
}

void Savepoint::RollBack() {
  open_ = false;
  Restart();
  connection_.Exec("RELEASE " + name_);
}

void Savepoint::Restart() { connection_.Exec("ROLLBACK TO " + name_); }

}  // namespace dbupdate::dao
