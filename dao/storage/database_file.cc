/*
 * Joins SQL run through a Connection with direct POSIX calls for flushing a path and looking at a
 * journal's first bytes. The longest path is CompactInto: it settles the format, lets SQLite write
 * the copy, corrects the format number in the copy's header and flushes last.
 */
#include "dao/storage/database_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dao/error_source.h"
#include "dao/storage/file_format.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

void ThrowWriteFailure(const std::string& path, int error_code) {
  // A used-up disk quota counts as a full disk; other codes become the general disk error.
  const int32_t number =
      error_code == ENOSPC || error_code == EDQUOT ? kErrDatabaseDiskFull : kErrDiskOrNetwork;
  throw Error(number, "Cannot write '" + path + "': " + std::strerror(error_code), kErrorSource);
}

void FlushPath(const std::string& path, bool folder) {
  // Reading rights are enough for fsync, and O_DIRECTORY makes the open fail when path is not a
  // folder.
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) ThrowWriteFailure(path, errno);
  const int rc = ::fsync(fd);
  // Kept before close, which may overwrite errno.
  const int error_code = errno;
  ::close(fd);
  if (rc != 0) ThrowWriteFailure(path, error_code);
}

bool InWalMode(Connection& connection) {
  auto mode = connection.Prepare("PRAGMA journal_mode");
  return mode.Step() && mode.Text(0) == "wal";
}

void CheckpointWal(Connection& connection) {
  if (!InWalMode(connection)) return;
  auto checkpoint = connection.Prepare("PRAGMA wal_checkpoint(TRUNCATE)");
  // The first column is 1 when the checkpoint could not run to its end.
  if (checkpoint.Step() && checkpoint.Int(0) != 0) {
    throw Error(kErrFileInUse,
                "Could not move the write-ahead log of '" + connection.path() +
                    "' into the file; file already in use.",
                kErrorSource);
  }
}

void CompactInto(Connection& source, const std::string& destination, int32_t options) {
  int32_t format = FormatForOptions(options);
  // Zero means undecided: options that name no version fall back to the source's own format.
  if (format == 0) format = ReadSchemaFormat(source.path());
  if (format == 0) format = kCurrentFormat;  // a file that never held a table
  // SQLite itself writes only the legacy or the current format, so a copy meant for format 3
  // starts as legacy and is raised afterwards.
  UseLegacyFormat(source, format < kCurrentFormat);
  try {
    auto vacuum = source.Prepare("VACUUM INTO ?1");
    vacuum.BindText(1, destination);
    vacuum.Step();
  } catch (const Error&) {
    // The switch belongs to the caller's connection and must be off again on the failing path too.
    UseLegacyFormat(source, false);
    throw;
  }
  UseLegacyFormat(source, false);
  RaiseSchemaFormat(destination, format);
  // Needed even after RaiseSchemaFormat, which returns without flushing when the format already
  // matches.
  FlushPath(destination, false);
}

bool JournalMayRollBack(const std::string& path) {
  static constexpr unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a missing journal is a clear no; a journal that cannot be opened or read counts as able
  // to roll back.
  if (fd < 0) return errno != ENOENT;
  unsigned char header[sizeof kMagic] = {};
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got < 0) return true;
  // A five-byte journal gives got = 5, not 8, and so rolls back nothing.
  return got == static_cast<ssize_t>(sizeof header) &&
         std::memcmp(header, kMagic, sizeof kMagic) == 0;
}

void SetWalMode(const std::string& path) {
  auto connection = Connection::Open(path, OpenMode::kReadWrite);
  auto mode = connection->Prepare("PRAGMA journal_mode = WAL");
  // SQLite answers with the mode now in force, which can be the old one without any error, so the
  // text must be compared.
  if (!mode.Step() || mode.Text(0) != "wal") {
    throw Error(kErrDiskOrNetwork, "Cannot put '" + path + "' in write-ahead log mode.",
                kErrorSource);
  }
}

void SettleWal(const std::string& path) {
  auto connection = Connection::Open(path, OpenMode::kReadWrite);
  // A header read opens the WAL without reading the schema.
  connection->Prepare("PRAGMA user_version").Step();
}

}  // namespace dbupdate::dao
