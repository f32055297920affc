// Whole-file work on a database whose connection holds its lock: its
// journal mode, moving a WAL's committed frames into the file, and a
// compacted copy written through SQLite. Failures throw the engine's
// numbers (3026 for a full disk, 3043 for another write failure).
#pragma once

#include <cstdint>
#include <string>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

// A failed write of path as the engine numbers it: 3026 for a full disk.
[[noreturn]] void ThrowWriteFailure(const std::string& path, int error_code);
// Flushes the file, or the folder, at path to the disk.
void FlushPath(const std::string& path, bool folder);

bool InWalMode(Connection& connection);

// Copies every committed frame of the WAL into the database file and
// empties the WAL, so that the file alone holds the database; nothing in
// another journal mode. Fails when it cannot finish.
void CheckpointWal(Connection& connection);

// Writes a compacted copy of the committed database into the empty file
// at destination, in the format options name (0: the source's own), and
// flushes it. The connection must have no transaction open.
void CompactInto(Connection& source, const std::string& destination, int32_t options);

// Puts the closed database at path in WAL mode, which its header keeps.
void SetWalMode(const std::string& path);

// Opens the WAL database at path as a writer and closes it again: as its
// last writer's close, that takes away a -wal and -shm that a connection
// to a file since moved away from path left there.
void SettleWal(const std::string& path);

// The rollback journal at path could still roll its database back: its
// header is intact (or cannot be read). A spent journal, its header zeroed
// as an exclusive connection leaves it at a commit, rolls back nothing.
bool JournalMayRollBack(const std::string& path);

}  // namespace dbupdate::dao
