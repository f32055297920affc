/*
 * Reads and raises the schema format number straight in the database header, and translates
 * between that number, the version options and the version text. Zero stands for no format
 * throughout: no version option was given, or the file has no schema yet. Writing goes through
 * RaiseSchemaFormat, which checks the present number first and flushes after a change.
 */
#include "dao/storage/file_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dao/model/objects.h"
#include "dao/storage/file_descriptor.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

constexpr off_t kFormatOffset = 44;

[[noreturn]] void ThrowCannotRead(const std::string& path) {
  throw Error(kErrDatabaseFileNotFound, "Could not find file '" + path + "'.", kErrorSource);
}

// The number is stored high byte first, so bytes 0, 0, 0, 4 give 4. The bytes are widened to
// unsigned before shifting, so a high first byte cannot overflow a signed int.
int32_t ReadFormatAt(int fd, const std::string& path) {
  unsigned char bytes[4] = {};
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, kFormatOffset);
  if (got < 0) ThrowCannotRead(path);
  if (got < static_cast<ssize_t>(sizeof bytes)) return 0;  // no header written yet
  return static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) |
                              (uint32_t{bytes[2]} << 8) | uint32_t{bytes[3]});
}

// So 1 to 3 is allowed, while 3 to 4 and 4 to 1 are refused; a file at 0 may take any format up to
// the current one.
bool MayRaise(int32_t from, int32_t to) {
  if (from == to || from == 0) return to >= 1 && to <= kCurrentFormat;
  // A file of format 1 or 2 holds nothing that reads otherwise in 2 or 3;
  // format 4 would read its ascending indexes as descending ones.
  return from >= 1 && from < to && to <= 3;
}

}  // namespace

std::string VersionText(int32_t format) {
  switch (format) {
    case 1:
      return "1.0";
    case 2:
      return "1.1";
    case 3:
      return "2.0";
    // A file without a format yet reads as the newest version.
    case 0:
    case 4:
      return "3.0";
    default:
      return "";
  }
}

int32_t FormatForOptions(int32_t options) {
  // Tested from newest to oldest, so the newest version wins when several bits are set.
  if (options & dbVersion30) return 4;
  if (options & dbVersion20) return 3;
  if (options & dbVersion11) return 2;
  if (options & dbVersion10) return 1;
  return 0;
}

int32_t ReadSchemaFormat(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) ThrowCannotRead(path);
  return ReadFormatAt(fd.get(), path);
}

void RaiseSchemaFormat(const std::string& path, int32_t format) {
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) ThrowCannotRead(path);
  const int32_t current = ReadFormatAt(fd.get(), path);
  // A matching file is left untouched, with neither a write nor a flush.
  if (current == format) return;
  if (!MayRaise(current, format)) {
    throw Error(kErrDatabaseReserved,
                "Cannot write format " + std::to_string(format) + " over format " +
                    std::to_string(current) + " in '" + path + "'.",
                kErrorSource);
  }
  // MayRaise has bounded the format, so it fits the last byte and the upper three are zero.
  const unsigned char bytes[4] = {0, 0, 0, static_cast<unsigned char>(format)};
  // A short write counts as a failure just as an error does.
  if (::pwrite(fd.get(), bytes, sizeof bytes, kFormatOffset) != sizeof bytes ||
      ::fsync(fd.get()) != 0) {
    throw Error(kErrDiskOrNetwork, "Cannot write '" + path + "': " + std::strerror(errno),
                kErrorSource);
  }
}

void UseLegacyFormat(Connection& connection, bool legacy) {
  sqlite3_db_config(connection.handle(), SQLITE_DBCONFIG_LEGACY_FILE_FORMAT, legacy ? 1 : 0,
                    nullptr);
}

void CreateDatabaseOfFormat(const std::string& path, int32_t format) {
  {
    auto connection = Connection::Open(path, OpenMode::kCreate);
    UseLegacyFormat(*connection, format < kCurrentFormat);
    // A new file stays empty until something is written; making and dropping a table forces the
    // header out, with its format, and leaves no table behind.
    connection->Exec("CREATE TABLE \"MSysFormat\" (a); DROP TABLE \"MSysFormat\";");
  }
  // Runs after the inner scope has closed the connection, so no open connection holds the old
  // header while it is changed.
  RaiseSchemaFormat(path, format);
}

}  // namespace dbupdate::dao
