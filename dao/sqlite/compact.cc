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

#include "dao/sqlite/workspace.h"
#include "dao/storage/file_format.h"
#include "dao/storage/file_open.h"

namespace dbupdate::dao {

namespace {

constexpr int32_t kDatabaseExists = 3204;
constexpr int32_t kInvalidPath = 3044;

[[noreturn]] void ThrowExists() {
  throw Error(kDatabaseExists, "Database already exists.", kErrorSource);
}

[[noreturn]] void ThrowWriteFailure(const std::string& path) {
  throw Error(3043, "Cannot write '" + path + "': " + std::strerror(errno), kErrorSource);
}

void SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) ThrowWriteFailure(path);
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) ThrowWriteFailure(path);
}

// An empty scratch file beside the destination, removed unless released.
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& destination) {
    std::string pattern =
        (destination.parent_path() / ("." + destination.filename().string() + ".compact-XXXXXX"))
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

}  // namespace

void DBEngine::CompactDatabase(const std::string& source, const std::string& destination,
                               const std::string& /*locale: SQLite keeps no collating locale*/,
                               int32_t options, const std::string& password) {
  if (Exists(destination)) ThrowExists();
  int32_t format = FormatForOptions(options);
  {
    auto connection = OpenDatabaseFile(source, true, true, PasswordFromConnect(password));
    if (format == 0) format = ReadSchemaFormat(source);
    if (format == 0) format = kCurrentFormat;  // a file that never held a table
    ScratchFile scratch(destination);
    UseLegacyFormat(*connection, format < kCurrentFormat);
    auto vacuum = connection->Prepare("VACUUM INTO ?1");
    vacuum.BindText(1, scratch.path());
    vacuum.Step();
    connection.reset();  // the source is free again before the copy is published
    RaiseSchemaFormat(scratch.path(), format);
    SyncPath(scratch.path(), O_RDONLY);
    if (::link(scratch.path().c_str(), destination.c_str()) != 0) {
      if (errno == EEXIST) ThrowExists();
      ThrowWriteFailure(destination);
    }
  }
  const std::filesystem::path folder = std::filesystem::path(destination).parent_path();
  SyncPath(folder.empty() ? "." : folder.string(), O_RDONLY | O_DIRECTORY);
}

}  // namespace dbupdate::dao
