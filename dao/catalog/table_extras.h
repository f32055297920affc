// What the file keeps beside a table that SQLite's own statement cannot
// say: the settings in our system table (auto-increment off the rowid,
// required fields that keep old nulls, validation texts, index names) and
// the triggers of our own that enforce them. Holds no state of its own;
// fails with the statement's Error, for the caller's change to undo.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dao/model/table_spec.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class TableExtras {
 public:
  explicit TableExtras(Catalog& catalog) : catalog_(catalog) {}
  TableExtras(const TableExtras&) = delete;
  TableExtras& operator=(const TableExtras&) = delete;

  // Writes the table's settings afresh; a pending table's own triggers wait
  // for its rebuild, a stored one's are written now. untriggered: the
  // stored table has no trigger of its own (it was just made), so none is
  // looked for: each search reads the whole schema.
  void Save(TableState& table, bool untriggered = false);
  void WriteOwnTriggers(const TableSpec& table);
  // Onto a stored table that has none of them.
  void CreateOwnTriggers(const TableSpec& table);
  // The table's model asks for a trigger of our own.
  static bool NeedsOwnTriggers(const TableSpec& table);
  void DropOwnTriggers(const std::string& table);
  // One column ("name" or "sql") of the table's triggers, in file order:
  // those of our own, or those of the file's writers.
  std::vector<std::string> Triggers(const std::string& table, const char* column, bool own) const;
  // The file's writers' triggers of the table, in file order: name and
  // statement, in one search.
  std::vector<std::pair<std::string, std::string>> WritersTriggers(const std::string& table) const;

 private:
  // An auto-increment field that is not the rowid numbers its rows by a trigger.
  static bool NumbersItself(const TableSpec& table, const FieldSpec& field);
  Statement TriggerQuery(const std::string& table, const std::string& columns, bool own) const;
  // Returns whether it wrote any.
  bool SaveFieldSettings(const TableSpec& table);
  bool SaveIndexSettings(const TableSpec& table);

  Catalog& catalog_;
};

}  // namespace dbupdate::dao
