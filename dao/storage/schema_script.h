// A reference kept as a file of SQL statements: run, statement by
// statement, into a new database of the caller's. Only what builds a schema
// may run: CREATE, DROP and ALTER, rows (INSERT, UPDATE, DELETE), the
// transaction statements, ANALYZE and the PRAGMAs of the file's own header
// and keys. ATTACH, VACUUM, extensions and every other PRAGMA, anything that
// could reach another file, are refused. The first statement that fails or
// is refused ends the script, and is reported with its line. A script that
// holds no statement, or leaves a transaction open (whose work closing the
// file would undo), is a fault too: it would stand for an empty schema.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::dao {

struct ScriptFault {
  enum class Kind {
    kFailed,           // SQLite refused the statement: reason says why
    kRefused,          // a statement a schema file may not hold
    kOpenTransaction,  // the script ends inside a transaction it began
    kEmpty,            // the script holds no statement
  };
  Kind kind = Kind::kFailed;
  std::size_t line = 0;   // from 1, where the statement starts; 0 for the whole script
  std::string statement;  // its first words
  std::string reason;     // SQLite's text, for kFailed
};

// Runs script into the file at database_path, created as a new database.
// Error only when that file cannot be made; a statement's failure is the
// returned fault.
std::optional<ScriptFault> LoadSchemaScript(std::string_view script,
                                            const std::string& database_path);

}  // namespace dbupdate::dao
