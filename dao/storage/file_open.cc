#include "dao/storage/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dao/storage/database_file.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

constexpr char kHeaderMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
constexpr std::size_t kHeaderSize = 100;

[[noreturn]] void ThrowNotFound(const std::string& path) {
  throw Error(kFileNotFound, "Could not find file '" + path + "'.", kErrorSource);
}

[[noreturn]] void ThrowNoPermission(const std::string& path) {
  throw Error(kErrCannotOpenFile,
              "The database engine cannot open the file '" + path +
                  "'. It is already opened exclusively by another user, or you need permission "
                  "to view its data.",
              kErrorSource);
}

[[noreturn]] void ThrowNotADatabase(const std::string& path) {
  throw Error(kNotADatabase, "Unrecognized database format '" + path + "'.", kErrorSource);
}

// Reads the header with plain reads, so that a file that is not a database
// never reaches SQLite, which would make an empty one into a database.
void CheckHeader(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == EACCES) ThrowNoPermission(path);
    ThrowNotFound(path);
  }
  if (!S_ISREG(info.st_mode)) ThrowNotFound(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowNoPermission(path);
  char header[kHeaderSize];
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header) ||
      std::memcmp(header, kHeaderMagic, sizeof kHeaderMagic) != 0)
    ThrowNotADatabase(path);
}

// The lock, and a read of the schema that finds a damaged file before any
// write: errors come back with the engine's texts for this file.
void TakeLockAndReadSchema(Connection& connection, bool exclusive, bool read_only) {
  const std::string& path = connection.path();
  try {
    if (exclusive) connection.Exec("PRAGMA locking_mode = EXCLUSIVE");
    // An exclusive read-write open writes nothing yet, but takes the write
    // lock now; locking_mode keeps it until the connection closes.
    connection.Exec(exclusive && !read_only ? "BEGIN EXCLUSIVE" : "BEGIN");
    connection.Exec("SELECT count(*) FROM sqlite_schema");
    connection.Exec("COMMIT");
  } catch (const Error& error) {
    switch (error.number()) {
      case kFileInUse:
        throw Error(kFileInUse, "Could not use '" + path + "'; file already in use.", kErrorSource);
      case kFileDamaged:
        throw Error(kFileDamaged,
                    "Can't open database '" + path +
                        "'. It may not be a database that your application recognizes, or the "
                        "file may be corrupt.",
                    kErrorSource);
      case kNotADatabase:
        ThrowNotADatabase(path);
      default:
        throw;
    }
  }
}

}  // namespace

std::unique_ptr<Connection> OpenDatabaseFile(const std::string& path, bool exclusive,
                                             bool read_only, const Secret& password,
                                             const OnLocked& on_locked) {
  CheckHeader(path);
  auto connection = Connection::Open(path, read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite);
  TakeLockAndReadSchema(*connection, exclusive, read_only);
  if (exclusive && !read_only) CheckpointWal(*connection);
  if (on_locked) on_locked(*connection);
  PasswordLock(*connection).Verify(password);
  return connection;
}

}  // namespace dbupdate::dao
