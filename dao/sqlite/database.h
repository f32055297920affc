// One open SQLite file as the engine's Database: its schema as the object
// model, its records, and the bulk record work the engine does, with what
// only SQLite has (the connection, the quarantine's writes beside its own,
// the counts of its conversions). Owns the connection and its lock; Close
// commits, flushes deferred table rebuilds and releases the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dao/convert/value_conversion.h"
#include "dao/model/bulk_work.h"
#include "dao/model/database.h"
#include "dao/model/objects.h"
#include "dao/model/recordset.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

class Quarantine;

class SqliteDatabase final : public Database {
 public:
  // Takes an open connection whose password has been checked and whose lock is held.
  static std::shared_ptr<SqliteDatabase> Attach(std::unique_ptr<Connection> connection);
  ~SqliteDatabase() override;
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // The Database interface (dao/model/database.h says what each does).
  TableDefCollection& TableDefs() override;
  RelationCollection& Relations() override;
  std::string Version() const override;
  std::shared_ptr<TableDef> CreateTableDef(const std::string& name) override;
  std::shared_ptr<Relation> CreateRelation(const std::string& name, const std::string& table,
                                           const std::string& foreign_table,
                                           int32_t attributes) override;
  std::unique_ptr<Recordset> OpenRecordset(const std::string& table,
                                           const std::vector<std::string>& columns = {}) override;
  int64_t CountRows(const std::string& table) override;
  int64_t CountValues(const std::string& table, const std::string& field) override;
  CopyResult CopyColumns(const std::string& table, const std::vector<ColumnCopy>& copies,
                         int64_t progress_every, const RowProgress& progress) override;
  int64_t DeleteRowsWithNull(const std::string& table, const std::vector<std::string>& columns,
                             const std::string& reason = {}) override;
  int64_t DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                        const std::vector<FieldPair>& pairs,
                        const std::string& reason = {}) override;
  void DeleteFieldKeepingValues(const std::string& table, const std::string& field,
                                const std::string& reason) override;
  void SetValueLossObserver(ValueLossObserver observer) override;
  std::vector<StoredStatement> ViewsAndTriggers() override;
  void CreateViewOrTrigger(const StoredStatement& statement) override;
  void DropViewOrTrigger(const StoredStatement& statement) override;
  bool SameStatement(std::string_view a, std::string_view b) const override;
  bool ViewOrTriggerCompiles(const StoredStatement& statement) override;
  std::vector<StoredStatement> TakeTriggersDroppedByRebuilds() override;
  bool SameDeclaration(const TableDeclaration& a, const TableDeclaration& b) const override;
  std::vector<StoredStatement> VirtualTables() override;
  std::string ModuleOf(const StoredStatement& statement) const override;
  bool HasModule(const std::string& module) override;
  void CreateVirtualTable(const StoredStatement& statement) override;
  void DropVirtualTable(const StoredStatement& statement) override;
  void RecreateVirtualTable(const StoredStatement& old, const StoredStatement& statement) override;
  int64_t UserVersion() override;
  int64_t ApplicationId() override;
  void SetUserVersion(int64_t value) override;
  void SetApplicationId(int64_t value) override;
  void BeginTransaction() override;
  void CommitTransaction() override;
  void RollbackTransaction() override;
  bool InTransaction() const override;
  void FlushTable(const std::string& table) override;
  void ExpectRebuild(const std::string& table) override;
  void ExpectRebuildAfterKey(const std::string& table) override;
  int64_t RowsCopied() const override;
  void Close() override;
  void Abandon() override;
  bool IsOpen() const override;
  const std::string& Path() const override;

  // What only SQLite has.
  // From now on the rows the two deletions remove, and the rows whose values
  // a rebuild's conversion nulls or cuts, are written there first, with all
  // their columns; its writes commit before this database's and roll back
  // with them. Until Close.
  void KeepRemovedRowsIn(std::shared_ptr<Quarantine> quarantine);
  // Values the copies' conversions left null (3421) or cut to size (3163),
  // counted as the rebuilds convert them, since the database was opened.
  ConversionCounts Conversions() const;
  // The schema read afresh from the file, as a new open would read it; an
  // object held from before reads as gone (3420). Only when no table waits
  // for its rebuild (after a commit): else the model stays as it is.
  void ReadAgain();
  Connection& connection();

 private:
  struct State;
  explicit SqliteDatabase(std::unique_ptr<State> state);
  int64_t HeaderNumber(const char* pragma);
  void SetHeaderNumber(const char* pragma, int64_t value);
  std::unique_ptr<State> state_;
};

}  // namespace dbupdate::dao
