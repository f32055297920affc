/*
 * Stores settings as rows of one table, keyed by kind, object and name, through the connection it
 * was given. The table comes into being with the first Set; until then reads find nothing and
 * deletions and renames do nothing, so none of them adds a table to a database without settings.
 * Callers' text is bound as parameters, and only the quoted table name is joined into the SQL.
 */
#include "dao/storage/system_table.h"

namespace dbupdate::dao {

namespace {

// Quoted once, on first use; the static lives on, so the returned reference stays valid.
const std::string& QuotedName() {
  static const std::string name = QuoteIdentifier(kSystemTable);
  return name;
}

}  // namespace

// Asked before most writes: a search of sqlite_schema would cost a scan of
// the whole schema each time.
bool SystemTable::Exists() const { return connection_.HasTable(kSystemTable); }

// A missing table and a missing row give the same answer, nullopt.
std::optional<std::string> SystemTable::Get(std::string_view kind, std::string_view object,
                                            std::string_view name) const {
  if (!Exists()) return std::nullopt;
  auto stmt = connection_.Prepare("SELECT value FROM " + QuotedName() +
                                  " WHERE kind = ?1 AND object = ?2 AND name = ?3");
  stmt.BindText(1, kind);
  stmt.BindText(2, object);
  stmt.BindText(3, name);
  if (!stmt.Step()) return std::nullopt;
  return stmt.Text(0);
}

std::vector<SystemEntry> SystemTable::Entries(std::string_view kind) const {
  std::vector<SystemEntry> entries;
  if (!Exists()) return entries;
  // The column order has to match the field order of SystemEntry, which is filled by position
  // below.
  auto stmt = connection_.Prepare("SELECT object, name, value FROM " + QuotedName() +
                                  " WHERE kind = ?1 ORDER BY object, name");
  stmt.BindText(1, kind);
  while (stmt.Step()) entries.push_back({stmt.Text(0), stmt.Text(1), stmt.Text(2)});
  return entries;
}

void SystemTable::Set(std::string_view kind, std::string_view object, std::string_view name,
                      std::string_view value) {
  if (!Exists()) {
    connection_.Exec("CREATE TABLE " + QuotedName() +
                     " (kind TEXT NOT NULL, object TEXT NOT NULL, name TEXT NOT NULL,"
                     " value TEXT, PRIMARY KEY (kind, object, name))");
  }
  // The conflict target is the primary key declared above. Setting the same key to "1" and then
  // "2" leaves one row holding "2".
  auto stmt = connection_.Prepare("INSERT INTO " + QuotedName() +
                                  " (kind, object, name, value) VALUES (?1, ?2, ?3, ?4)"
                                  " ON CONFLICT (kind, object, name) DO UPDATE SET value = ?4");
  stmt.BindText(1, kind);
  stmt.BindText(2, object);
  stmt.BindText(3, name);
  stmt.BindText(4, value);
  stmt.Step();
}

void SystemTable::Erase(std::string_view kind, std::string_view object, std::string_view name) {
  if (!Exists()) return;
  auto stmt = connection_.Prepare("DELETE FROM " + QuotedName() +
                                  " WHERE kind = ?1 AND object = ?2 AND name = ?3");
  stmt.BindText(1, kind);
  stmt.BindText(2, object);
  stmt.BindText(3, name);
  stmt.Step();
}

void SystemTable::EraseObject(std::string_view kind, std::string_view object) {
  if (!Exists()) return;
  // Entries of the same object name under another kind stay.
  auto stmt =
      connection_.Prepare("DELETE FROM " + QuotedName() + " WHERE kind = ?1 AND object = ?2");
  stmt.BindText(1, kind);
  stmt.BindText(2, object);
  stmt.Step();
}

void SystemTable::RenameObject(std::string_view kind, std::string_view from, std::string_view to) {
  if (!Exists()) return;
  // If to already has an entry with the same setting name, the update breaks the primary key and
  // SQLite leaves all the rows as they were.
  auto stmt = connection_.Prepare("UPDATE " + QuotedName() +
                                  " SET object = ?3 WHERE kind = ?1 AND object = ?2");
  stmt.BindText(1, kind);
  stmt.BindText(2, from);
  stmt.BindText(3, to);
  stmt.Step();
}

}  // namespace dbupdate::dao
