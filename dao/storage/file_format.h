// The file's schema format number (the 4-byte integer at offset 44 of an
// SQLite header) and the engine's Version text for it, with the one way the
// layer writes formats older than the current one.
#pragma once

#include <cstdint>
#include <string>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

inline constexpr int32_t kCurrentFormat = 4;

// "1.0", "1.1", "2.0", "3.0" for formats 1 to 4; a file that has never held
// a table (format 0) reads as the current format; anything else reads "".
std::string VersionText(int32_t format);

// The format a compaction writes for the engine's options (dbVersion10 ..
// dbVersion30); 0 when options name no format, meaning "keep the source's".
int32_t FormatForOptions(int32_t options);

// The schema format number in the header of the file at path, as stored
// on disk. Throws 3024 when the file cannot be read.
int32_t ReadSchemaFormat(const std::string& path);

// Makes a closed file written in the legacy format (1), or one that has
// never held a table, read as format 2, 3 or 4. Formats 2 and 3 only allow
// what format 1 already holds, so the file stays sound; SQLite keeps the
// number from then on. Throws 3000 when the file is of another format.
void RaiseSchemaFormat(const std::string& path, int32_t format);

// Creates a new empty database at path in the given format (1 to 4), with
// one throwaway table created and dropped so the number is in the header.
void CreateDatabaseOfFormat(const std::string& path, int32_t format);

// Sets whether new files this connection writes (through VACUUM INTO or a
// first table) take the legacy format 1.
void UseLegacyFormat(Connection& connection, bool legacy);

}  // namespace dbupdate::dao
