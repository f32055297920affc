// Opening a database file as the workspace does: the file is checked before
// SQLite may write to it (missing 3024, not a database 3343, damaged 3049,
// held by another process or connection 3045), the lock is taken, and the
// password lock is verified (3031). A refused file is left as it was; an
// exclusive read-write open first moves a WAL's committed frames into the
// file, as SQLite does when the last connection closes, so that the file
// alone holds the database while the lock is held.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dao/storage/connection.h"
#include "dao/storage/password_lock.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

inline constexpr int32_t kFileNotFound = kErrDatabaseFileNotFound;
inline constexpr int32_t kFileInUse = kErrFileInUse;
inline constexpr int32_t kFileDamaged = kErrFileDamaged;
inline constexpr int32_t kNotADatabase = kErrNotADatabase;

// What to do once the lock is held, before the password is checked.
using OnLocked = std::function<void(Connection&)>;

// exclusive: no other connection may read or write the file until the
// returned connection closes. Not exclusive and read_only: a shared reader
// that never writes the file, beside any number of others.
std::unique_ptr<Connection> OpenDatabaseFile(const std::string& path, bool exclusive,
                                             bool read_only, const Secret& password,
                                             const OnLocked& on_locked = {});

}  // namespace dbupdate::dao
