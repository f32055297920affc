// One open database file: its schema as the object model, its records, and
// the bulk record work the engine does. Owns the connection and its lock;
// Close commits, flushes deferred table rebuilds and releases the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/convert/value_conversion.h"
#include "dao/model/bulk_work.h"
#include "dao/model/objects.h"
#include "dao/model/recordset.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

class Quarantine;

class Database {
 public:
  // Takes an open connection whose password has been checked and whose lock is held.
  static std::shared_ptr<Database> Attach(std::unique_ptr<Connection> connection);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  TableDefCollection& TableDefs();
  RelationCollection& Relations();
  // "1.0", "1.1", "2.0" or "3.0", from the file's schema format number.
  std::string Version() const;
  std::shared_ptr<TableDef> CreateTableDef(const std::string& name);
  std::shared_ptr<Relation> CreateRelation(const std::string& name, const std::string& table,
                                           const std::string& foreign_table, int32_t attributes);

  // All columns when columns is empty.
  std::unique_ptr<Recordset> OpenRecordset(const std::string& table,
                                           const std::vector<std::string>& columns = {});

  int64_t CountRows(const std::string& table);
  // Values that are not null in the field, as the model shows the table.
  int64_t CountValues(const std::string& table, const std::string& field);
  // Copies every source column into its target in one scan, converting each
  // value to the target field's definition; progress is called every
  // progress_every rows (0: never).
  CopyResult CopyColumns(const std::string& table, const std::vector<ColumnCopy>& copies,
                         int64_t progress_every, const RowProgress& progress);
  // Deletes the rows with a null in any of the columns; returns how many.
  // reason: why, for the quarantine (KeepRemovedRowsIn) that keeps them.
  int64_t DeleteRowsWithNull(const std::string& table, const std::vector<std::string>& columns,
                             const std::string& reason = {});
  // Deletes the rows of foreign_table that have no row in primary_table over
  // the pairs; a row with a null in a pair's foreign field breaks no rule and
  // is kept. Values compare by value. Returns how many were deleted.
  int64_t DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                        const std::vector<FieldPair>& pairs, const std::string& reason = {});
  // Deletes the field as Fields().Delete does, its values that are not null
  // kept first in the quarantine (KeepRemovedRowsIn) with the key, else the
  // rowid, of their rows; a deletion that fails keeps nothing.
  void DeleteFieldKeepingValues(const std::string& table, const std::string& field,
                                const std::string& reason);
  // From now on the rows the two deletions remove, and the rows whose values
  // a rebuild's conversion nulls or cuts, are written there first, with all
  // their columns; its writes commit before this database's and roll back
  // with them. Until Close.
  void KeepRemovedRowsIn(std::shared_ptr<Quarantine> quarantine);
  // Told of the values each rebuild's conversions lose, by table and field,
  // once the rebuild stands (also at Close).
  void SetValueLossObserver(ValueLossObserver observer);

  // The views and triggers of the file but ours, in schema order, over the
  // tables as they now are (every waiting rebuild is made first).
  std::vector<StoredStatement> ViewsAndTriggers();
  // Error 3075, nothing made, unless the statement is one CREATE VIEW or
  // CREATE TRIGGER of the main schema naming the object as given.
  void CreateViewOrTrigger(const StoredStatement& statement);
  void DropViewOrTrigger(const StoredStatement& statement);
  // The same statement but for blanks, comments, quotes around names, the
  // letter case of words and names, and a final ";".
  static bool SameStatement(std::string_view a, std::string_view b);
  // False when what would use it does not compile: it names a table, view
  // or column the file does not have.
  bool ViewOrTriggerCompiles(const StoredStatement& statement);
  // user_version and application_id, as SQLite keeps them in the header.
  int64_t UserVersion();
  int64_t ApplicationId();
  void SetUserVersion(int64_t value);
  void SetApplicationId(int64_t value);

  // One transaction around the changes of a run; Close commits it.
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();
  bool InTransaction() const;

  // Brings the stored rows of the table up to its current definition, so
  // that statements over them see the table as the model shows it.
  void FlushTable(const std::string& table);
  // Rows written by table rebuilds since the database was opened.
  int64_t RowsCopied() const;
  // Values the copies' conversions left null (3421) or cut to size (3163),
  // counted as the rebuilds convert them, since the database was opened.
  ConversionCounts Conversions() const;

  void Close();
  // Closes without committing or flushing anything: SQLite rolls back what
  // the open transaction holds. For a run that ends by an error.
  void Abandon();
  bool IsOpen() const;
  const std::string& Path() const;
  Connection& connection();

 private:
  struct State;
  explicit Database(std::unique_ptr<State> state);
  int64_t HeaderNumber(const char* pragma);
  void SetHeaderNumber(const char* pragma, int64_t value);
  std::unique_ptr<State> state_;
};

}  // namespace dbupdate::dao
