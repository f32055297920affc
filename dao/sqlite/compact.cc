// DBEngine::CompactDatabase: a compacted copy through VACUUM INTO, written
// beside the destination under a scratch name, flushed, then linked into
// place, so the destination is never seen half written and an existing one
// is never replaced. The system table, and with it the password lock, is
// copied like any other table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/text.h"
#include "dao/sqlite/workspace.h"
#include "dao/storage/database_file.h"
#include "dao/storage/file_format.h"
#include "dao/storage/file_open.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

constexpr int32_t kDatabaseExists = kErrDatabaseExists;
constexpr int32_t kInvalidPath = kErrInvalidPath;

[[noreturn]] void ThrowExists() {
  throw Error(kDatabaseExists, "Database already exists.", kErrorSource);
}

// An empty scratch file beside the destination, removed unless released.
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& destination) {
    std::string pattern = (destination.parent_path() /
                           Concatenated({".", destination.filename().string(), ".compact-XXXXXX"}))
                              .string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      throw Error(kInvalidPath, "'" + destination.string() + "' isn't a valid path.", kErrorSource);
    ::close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Read-write where the file allows it: SQLite's VACUUM INTO from a read-only
// connection fails on a table with generated columns ("has 4 columns but 5
// values were supplied"). Nothing is written to the source either way.
std::unique_ptr<Connection> OpenSource(const std::string& source, const Secret& password) {
  try {
    return OpenDatabaseFile(source, true, false, password);
  } catch (const Error&) {
    return OpenDatabaseFile(source, true, true, password);
  }
}

}  // namespace

void DBEngine::CompactDatabase(const std::string& source, const std::string& destination,
                               const std::string& /*locale: SQLite keeps no collating locale*/,
                               int32_t options, const std::string& password) {
  if (Exists(destination)) ThrowExists();
  {
    auto connection = OpenSource(source, PasswordFromConnect(password));
    ScratchFile scratch(destination);
    CompactInto(*connection, scratch.path(), options);
    connection.reset();  // the source is free again before the copy is published
    if (::link(scratch.path().c_str(), destination.c_str()) != 0) {
      if (errno == EEXIST) ThrowExists();
      ThrowWriteFailure(destination, errno);
    }
  }
  const std::filesystem::path folder = std::filesystem::path(destination).parent_path();
  FlushPath(folder.empty() ? "." : folder.string(), true);
}

}  // namespace dbupdate::dao
