// The schema of one open file as the model shows it, and every change to
// it: in place where SQLite can, else by a table rebuild that waits until
// something needs the table's rows (FlushTable, a statement over them,
// Close). Owns the per-table pending definitions; fails with the engine's
// numbered Errors, leaving file and model as they were.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dao/catalog/catalog_loader.h"
#include "dao/catalog/field_changes.h"
#include "dao/catalog/foreign_key_cache.h"
#include "dao/catalog/index_changes.h"
#include "dao/catalog/key_checks.h"
#include "dao/catalog/named_states.h"
#include "dao/catalog/pending_tables.h"
#include "dao/catalog/relation_changes.h"
#include "dao/catalog/row_origins.h"
#include "dao/catalog/table_changes.h"
#include "dao/catalog/table_extras.h"
#include "dao/catalog/table_rebuild.h"
#include "dao/catalog/taken_names.h"
#include "dao/convert/value_conversion.h"
#include "dao/model/bulk_work.h"
#include "dao/model/table_spec.h"
#include "dao/records/quarantine.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

struct TableState {
  TableSpec spec;
  bool pending = false;  // the stored table differs from spec
  // Pending only: by field uid, the expression over a stored row that fills
  // the field at the rebuild; a field without one gets its default.
  std::map<int64_t, std::string> fills;
  // Pending only: the fills that are stored columns holding no null.
  std::set<std::string> fills_without_nulls;
  // Pending only: the stored table has no rowid (the model's may have lost
  // its key, and with it WITHOUT ROWID).
  bool stored_without_rowid = false;
  // Pending only: the stored table's key columns, which name its rows when
  // it has no rowid.
  std::vector<std::string> stored_key;
  // Pending only: the fills that are stored columns copied as they are,
  // with the stored column's name.
  std::map<std::string, std::string> stored_columns;
  // Pending only: by field uid, the stored column the field was when the
  // table began to wait; its values are unchanged while that is its fill.
  std::map<int64_t, std::string> own_columns;
  // Pending only: our own triggers are gone from the file already; the
  // rebuild writes them again.
  bool own_triggers_dropped = false;
  // Pending only: made in the run's transaction and not yet written to the
  // file; its first rebuild creates it as the model then stands, and it
  // holds no rows till then.
  bool unstored = false;
  // Pending only: a rebuild after the table's new key is coming (a new
  // relation), which the key and UNIQUE constraints wait for.
  bool keys_wait = false;
  bool dropped = false;
};

struct RelationState {
  RelationSpec spec;
  bool dropped = false;
};

class Catalog {
 public:
  explicit Catalog(Connection& connection);
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  const std::vector<std::shared_ptr<TableState>>& tables() const { return tables_.list(); }
  const std::vector<std::shared_ptr<RelationState>>& relations() const { return relations_.list(); }
  std::shared_ptr<TableState> FindTable(const std::string& name) const;
  std::shared_ptr<RelationState> FindRelation(const std::string& name) const;
  int64_t NewUid() { return next_uid_++; }
  // Re-reads the file; only when no table waits for its rebuild.
  void Reload();

  // The run's transaction: foreign keys are not enforced while it is open;
  // every rebuild checks its own tables instead.
  void BeginTransaction();
  void CommitTransaction();
  void RollbackTransaction();
  bool InTransaction() const { return in_transaction_; }

  TableChanges& table_changes() { return table_changes_; }

  FieldChanges& field_changes() { return field_changes_; }

  IndexChanges& index_changes() { return index_changes_; }

  RelationChanges& relation_changes() { return relation_changes_; }
  // Deletes the rows with a null in any of the fields; returns how many. A
  // table waiting for its rebuild keeps waiting when the fields are stored
  // columns as they are: the rebuild copies what the deletion leaves.
  // reason: why, for the quarantine that keeps the rows (KeepRemovedRowsIn).
  int64_t DeleteRowsWithNull(TableState& table, const std::vector<std::string>& fields,
                             const std::string& reason = {});
  // Deletes the stored rows of foreign_table that break a relation over the
  // pairs; returns how many. What it leaves is known to hold no orphan. A
  // foreign table waiting for its rebuild keeps waiting when the pairs'
  // foreign fields are stored columns as they are.
  int64_t DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                        const std::vector<RelationFieldSpec>& pairs,
                        const std::string& reason = {});
  // Before the field is deleted: its values that are not null, with the
  // key (else the rowid) of their rows, go to the quarantine; returns how
  // many. A field this run filled anew holds none of the file's values.
  int64_t KeepFieldValues(TableState& table, const std::string& field, const std::string& reason);
  // From now on the rows the two deletions remove, and the rows whose
  // values a rebuild's conversion nulls or cuts, are written there first;
  // nullptr: not kept. The quarantine must outlive the catalog's use of it.
  void KeepRemovedRowsIn(Quarantine* quarantine) { quarantine_ = quarantine; }
  // Called after each rebuild with the values its conversions lost, by field.
  void SetValueLossObserver(ValueLossObserver observer) { value_losses_ = std::move(observer); }

  // Fills each target from its source converted to the target's definition
  // when the table is rebuilt; returns the table's row count.
  using Copy = FieldCopy;
  int64_t CopyColumns(TableState& table, const std::vector<Copy>& copies);

  void Flush(TableState& table);
  // A later change of this run rebuilds the table: it waits for that one
  // copy from now on, and the changes that would rewrite its rows before
  // (a deleted field's DROP COLUMN, with keys_wait a new key's rebuild)
  // leave it to the copy. A table not yet written waits anyway.
  void ExpectRebuild(TableState& table, bool keys_wait);
  void FlushAll();
  // The triggers that rebuilds since the last call dropped because the
  // rebuilt table could not have them back (they name what it no longer has).
  std::vector<StoredStatement> TakeDroppedTriggers() { return rebuild_.TakeDroppedTriggers(); }

  // The table as the model shows it, for a FROM clause.
  std::string RowSource(const TableState& table) const;
  int64_t rows_copied() const { return rows_copied_; }
  // What the conversions of every copy so far did to single values.
  const ConversionCounts& conversions() const { return *counts_; }
  int schema_format();

  Connection& connection() { return connection_; }

 private:
  friend class CatalogLoader;
  friend class FieldChanges;
  friend class IndexChanges;
  friend class KeyChecks;
  friend class PendingTables;
  friend class RelationChanges;
  friend class TableChanges;
  friend class TableExtras;
  friend class TableRebuild;
  class Change;
  std::string FreePhysicalName(const std::string& name, const std::string& table);
  bool Any(const std::string& sql);
  bool TryNative(const std::string& sql);
  void ExecSingle(const std::string& sql);
  // An index over the stored rows, which may be many: sorted in small chunks.
  void BuildIndex(const std::string& table, const IndexSpec& index);

  Connection& connection_;
  NamedStates<TableState> tables_;
  NamedStates<RelationState> relations_;
  // The model's names a new index must not take, kept across changes that say what they add.
  TakenNames names_;
  int64_t next_uid_ = 1;
  bool in_transaction_ = false;
  int64_t rows_copied_ = 0;
  int savepoint_depth_ = 0;
  std::shared_ptr<ConversionCounts> counts_;
  Quarantine* quarantine_ = nullptr;
  // Where the rows of the tables rebuilt so far came from.
  RowOrigins origins_;
  ValueLossObserver value_losses_;
  // Orphan-free pairings and the checks that wait for a rebuild.
  ForeignKeyCache keys_;
  TableChanges table_changes_{*this};
  FieldChanges field_changes_{*this};
  IndexChanges index_changes_{*this};
  RelationChanges relation_changes_{*this};
  CatalogLoader loader_{*this};
  PendingTables pending_{*this};
  TableExtras extras_{*this};
  KeyChecks key_checks_{*this};
  TableRebuild rebuild_{*this};
};

}  // namespace dbupdate::dao
