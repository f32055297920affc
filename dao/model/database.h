// One open database as the engine sees it, whichever server keeps it: its
// schema as the object model, its records and the bulk record work of a
// run, its views and triggers, its header numbers and its transaction. The
// engine reaches a database only through this interface; the SQLite one is
// dao/sqlite's SqliteDatabase. Errors are the model's numbered Errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/bulk_work.h"
#include "dao/model/objects.h"
#include "dao/model/recordset.h"

namespace dbupdate::dao {

class Database {
 public:
  virtual ~Database() = default;

  virtual TableDefCollection& TableDefs() = 0;
  virtual RelationCollection& Relations() = 0;
  // "1.0", "1.1", "2.0" or "3.0", from the file's schema format number.
  virtual std::string Version() const = 0;
  virtual std::shared_ptr<TableDef> CreateTableDef(const std::string& name) = 0;
  virtual std::shared_ptr<Relation> CreateRelation(const std::string& name,
                                                   const std::string& table,
                                                   const std::string& foreign_table,
                                                   int32_t attributes) = 0;

  // All columns when columns is empty.
  virtual std::unique_ptr<Recordset> OpenRecordset(
      const std::string& table, const std::vector<std::string>& columns = {}) = 0;

  virtual int64_t CountRows(const std::string& table) = 0;
  // Values that are not null in the field, as the model shows the table.
  virtual int64_t CountValues(const std::string& table, const std::string& field) = 0;
  // Copies every source column into its target in one scan, converting each
  // value to the target field's definition; progress is called every
  // progress_every rows (0: never).
  virtual CopyResult CopyColumns(const std::string& table, const std::vector<ColumnCopy>& copies,
                                 int64_t progress_every, const RowProgress& progress) = 0;
  // Deletes the rows with a null in any of the columns; returns how many.
  // reason: why, for the quarantine that keeps them where there is one.
  virtual int64_t DeleteRowsWithNull(const std::string& table,
                                     const std::vector<std::string>& columns,
                                     const std::string& reason = {}) = 0;
  // Deletes the rows of foreign_table that have no row in primary_table over
  // the pairs; a row with a null in a pair's foreign field breaks no rule and
  // is kept. Values compare by value. Returns how many were deleted.
  virtual int64_t DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                                const std::vector<FieldPair>& pairs,
                                const std::string& reason = {}) = 0;
  // Deletes the field as Fields().Delete does, its values that are not null
  // kept first in the quarantine with the key, else the rowid, of their
  // rows; a deletion that fails keeps nothing.
  virtual void DeleteFieldKeepingValues(const std::string& table, const std::string& field,
                                        const std::string& reason) = 0;
  // Told of the values each rebuild's conversions lose, by table and field,
  // once the rebuild stands (also at Close).
  virtual void SetValueLossObserver(ValueLossObserver observer) = 0;

  // The views and triggers of the file but ours, in schema order, over the
  // tables as they now are (every waiting rebuild is made first).
  virtual std::vector<StoredStatement> ViewsAndTriggers() = 0;
  // Error 3075, nothing made, unless the statement is one CREATE VIEW or
  // CREATE TRIGGER of the main schema naming the object as given.
  virtual void CreateViewOrTrigger(const StoredStatement& statement) = 0;
  virtual void DropViewOrTrigger(const StoredStatement& statement) = 0;
  // The triggers that table rebuilds since the last call dropped because
  // the rebuilt table could not have them back (every waiting rebuild is
  // made first).
  virtual std::vector<StoredStatement> TakeTriggersDroppedByRebuilds() = 0;
  // The same statement but for blanks, comments, quotes around names, the
  // letter case of words and names, and a final ";".
  virtual bool SameStatement(std::string_view a, std::string_view b) const = 0;
  // The same options, and CHECKs and generated columns the same as
  // SameStatement compares them, in the same order and places.
  virtual bool SameDeclaration(const TableDeclaration& a, const TableDeclaration& b) const = 0;
  // False when what would use it does not compile: it names a table, view
  // or column the file does not have.
  virtual bool ViewOrTriggerCompiles(const StoredStatement& statement) = 0;
  // The virtual tables of the file, in schema order; their shadow tables are
  // no tables of the model and are never handled as tables.
  virtual std::vector<StoredStatement> VirtualTables() = 0;
  // The module a virtual table's statement names ("" for none), and whether
  // the server has it.
  virtual std::string ModuleOf(const StoredStatement& statement) const = 0;
  virtual bool HasModule(const std::string& module) = 0;
  // Error 3075, nothing made, unless the statement is one CREATE VIRTUAL
  // TABLE of the main schema naming the table as given.
  virtual void CreateVirtualTable(const StoredStatement& statement) = 0;
  virtual void DropVirtualTable(const StoredStatement& statement) = 0;
  // Made again by the new statement with its rows and their rowids, in the
  // visible columns both statements have; all or nothing.
  virtual void RecreateVirtualTable(const StoredStatement& old,
                                    const StoredStatement& statement) = 0;
  // The two numbers an application keeps in the file's header
  // (user_version and application_id in SQLite).
  virtual int64_t UserVersion() = 0;
  virtual int64_t ApplicationId() = 0;
  virtual void SetUserVersion(int64_t value) = 0;
  virtual void SetApplicationId(int64_t value) = 0;

  // One transaction around the changes of a run; Close commits it.
  virtual void BeginTransaction() = 0;
  virtual void CommitTransaction() = 0;
  virtual void RollbackTransaction() = 0;
  virtual bool InTransaction() const = 0;

  // Brings the stored rows of the table up to its current definition, so
  // that statements over them see the table as the model shows it.
  virtual void FlushTable(const std::string& table) = 0;
  // A later step of this run rebuilds the table (a field of it converted, a
  // new key, relation or declaration): till then its changes leave the
  // rewriting of its rows to that one copy, which leaves out a field
  // deleted meanwhile. Only how often the rows are copied depends on it.
  virtual void ExpectRebuild(const std::string& table) = 0;
  // As ExpectRebuild, for a rebuild after the table's new key (a new
  // relation over it): the key waits for it too, its duplicates searched
  // for on their own, where it would have been rebuilt at once.
  virtual void ExpectRebuildAfterKey(const std::string& table) = 0;
  // Rows written by table rebuilds since the database was opened.
  virtual int64_t RowsCopied() const = 0;

  virtual void Close() = 0;
  // Closes without committing or flushing anything: the server rolls back
  // what the open transaction holds. For a run that ends by an error.
  virtual void Abandon() = 0;
  virtual bool IsOpen() const = 0;
  virtual const std::string& Path() const = 0;
};

}  // namespace dbupdate::dao
