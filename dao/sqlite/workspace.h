// The entry to the layer: the engine object with its default workspace,
// opening files with their lock and password, and compaction into a copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dao/sqlite/database.h"
#include "dao/storage/file_open.h"

namespace dbupdate::dao {

class Workspace {
 public:
  // connect is the connect text; ";pwd=secret" gives the password.
  // on_locked runs once the file's lock is held, before the password check.
  std::shared_ptr<SqliteDatabase> OpenDatabase(const std::string& path, bool exclusive,
                                               bool read_only, const std::string& connect,
                                               const OnLocked& on_locked = {});
  // Closes every database this workspace opened and still holds.
  void Close();

 private:
  std::vector<std::weak_ptr<SqliteDatabase>> opened_;
};

class DBEngine {
 public:
  // The default workspace is index 0.
  Workspace& Workspaces(int index);
  // A compacted copy of source at destination in the format options names
  // (dbVersion10 .. dbVersion30); refuses an existing destination. password
  // is the connect text of the source's lock, or empty.
  void CompactDatabase(const std::string& source, const std::string& destination,
                       const std::string& locale, int32_t options, const std::string& password);

 private:
  Workspace default_workspace_;
};

}  // namespace dbupdate::dao
