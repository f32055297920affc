// A savepoint held for one scope: all or nothing for the statements run
// inside it. The scope ends it by Release (keep the work) or RollBack (undo
// it); both throw their own failure, which then stands. Any other way out
// (an exception, an early return) rolls back and releases quietly, the
// error that left already on its way. One guard, one savepoint.
#pragma once

#include <string>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

class Savepoint {
 public:
  // Opens the savepoint; name is a constant of ours (a bare SQL name),
  // never outside input.
  Savepoint(Connection& connection, const char* name);
  ~Savepoint();
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;

  // Keeps the work and ends the savepoint.
  void Release();
  // Undoes the work and ends the savepoint.
  void RollBack();
  // Undoes the work so far and stays open, for a second attempt inside it.
  void Restart();

 private:
  Connection& connection_;
  std::string name_;
  bool open_ = true;
};

}  // namespace dbupdate::dao
