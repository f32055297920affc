/*
 * Opens databases and remembers them by weak pointer, so that Close can reach those still in use
 * without keeping any alive.
 */
#include "dao/sqlite/workspace.h"

#include <algorithm>

#include "dao/storage/file_open.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

std::shared_ptr<SqliteDatabase> Workspace::OpenDatabase(const std::string& path, bool exclusive,
                                                        bool read_only, const std::string& connect,
                                                        const OnLocked& on_locked) {
  auto database = SqliteDatabase::Attach(
      OpenDatabaseFile(path, exclusive, read_only, PasswordFromConnect(connect), on_locked));
  // Forgets databases already released, so the list does not grow with each file opened over a
  // long run.
  std::erase_if(opened_, [](const std::weak_ptr<SqliteDatabase>& held) { return held.expired(); });
  opened_.push_back(database);
  return database;
}

void Workspace::Close() {
  for (const auto& held : opened_) {
    // lock() holds the database for the length of the call.
    if (auto database = held.lock()) database->Close();
  }
  opened_.clear();
}

Workspace& DBEngine::Workspaces(int index) {
  if (index != 0) throw Error(kErrItemNotFound, "Item not found in this collection.", kErrorSource);
  return default_workspace_;
}

}  // namespace dbupdate::dao
