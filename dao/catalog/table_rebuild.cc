#include "dao/catalog/table_rebuild.h"

#include <map>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_objects.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/storage/sort_chunk.h"
#include "dao/storage/system_table.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

// The rows that broke a relation before (a file written with foreign keys
// off) are no fault of the rebuild: only a rebuild that adds to them fails.
// Finding some, it is undone to count them in the old rows, then made again;
// a check that waits keeps the count from before the rebuild it waits after.
void TableRebuild::Run(TableState& table) {
  const bool keys_met = catalog_.key_checks_.KeysKnownMet(table.spec.name);
  catalog_.keys_.ForgetOrphansOf(table.spec.name);
  std::vector<std::string> waiting;
  const std::vector<std::string> checked =
      catalog_.key_checks_.CheckedAfterRebuild(table, keys_met, waiting);
  std::map<std::string, Violations> still_unchecked;
  for (const auto& name : waiting) still_unchecked[name] = BrokenBefore(name);
  const int64_t copied_before = catalog_.rows_copied_;
  const RowOrigin origin_before = catalog_.origins_.Of(table.spec.name);
  Quarantine* quarantine = catalog_.quarantine_;
  Savepoint savepoint(catalog_.connection_, "dbu_rebuild");
  if (quarantine) quarantine->Savepoint();
  try {
    ReplaceStoredTable(table);
    if (AnyBroken(checked)) {
      const Violations after = catalog_.key_checks_.CountViolations(checked);
      savepoint.Restart();
      if (quarantine) quarantine->RollbackToSavepoint();
      catalog_.rows_copied_ = copied_before;
      catalog_.origins_.Set(table.spec.name, origin_before);
      FailOnNewViolations(table, checked, after);
      ReplaceStoredTable(table);
    }
  } catch (const Error&) {
    savepoint.RollBack();
    if (quarantine) {
      quarantine->RollbackToSavepoint();
      quarantine->ReleaseSavepoint();
    }
    last_losses_.clear();
    dropped_.clear();
    catalog_.rows_copied_ = copied_before;
    catalog_.origins_.Set(table.spec.name, origin_before);
    throw;
  }
  savepoint.Release();
  table.unstored = false;
  if (quarantine) quarantine->ReleaseSavepoint();
  dropped_triggers_.insert(dropped_triggers_.end(), dropped_.begin(), dropped_.end());
  dropped_.clear();
  ReportLostValues();
  catalog_.keys_.SetUnchecked(std::move(still_unchecked));
  // The stored table is new: it has none of our triggers.
  catalog_.extras_.Save(table, true);
  catalog_.extras_.CreateOwnTriggers(table.spec);
}

Violations TableRebuild::BrokenBefore(const std::string& table) const {
  const auto& unchecked = catalog_.keys_.unchecked();
  auto known = unchecked.find(table);
  return known != unchecked.end() ? known->second : catalog_.key_checks_.CountViolations({table});
}

bool TableRebuild::AnyBroken(const std::vector<std::string>& tables) const {
  bool broken = false;
  for (const auto& name : tables) {
    broken = broken || catalog_.Any("PRAGMA foreign_key_check(" + QuoteIdentifier(name) + ")");
  }
  return broken;
}

void TableRebuild::FailOnNewViolations(const TableState& table,
                                       const std::vector<std::string>& checked,
                                       const Violations& after) const {
  Violations before;
  for (const auto& name : checked) before.merge(BrokenBefore(name));
  for (const auto& [tables, count] : after) {
    auto old = before.find(tables);
    if (count > (old == before.end() ? 0 : old->second)) {
      Fail(kErrRecordsBreakRule,
           "You can't add or change a record because a related record is required in table '" +
               tables.second + "': the rebuild of '" + table.spec.name + "' leaves records of '" +
               tables.first + "' without one.");
    }
  }
}

// A required field that the rebuilt rows would leave null keeps those nulls:
// one scan answers for every field whose fill may hold one.
void TableRebuild::KeepNulls(TableState& table) {
  const IndexSpec* key = PrimaryIndex(table.spec);
  std::vector<FieldSpec*> doubtful;
  std::string probe;
  for (auto& field : table.spec.fields) {
    const bool in_key = key && IndexUses(*key, field.name);
    const std::string fill = catalog_.pending_.Fill(table, field);
    field.nulls_kept = false;
    if (!field.required || in_key || table.fills_without_nulls.count(fill)) continue;
    doubtful.push_back(&field);
    probe += std::string(probe.empty() ? "" : ", ") + "max((" + fill + ") IS NULL)";
  }
  if (doubtful.empty()) return;
  auto stmt =
      catalog_.connection_.Prepare("SELECT " + probe + " FROM " + QuoteIdentifier(table.spec.name));
  stmt.Step();
  for (size_t i = 0; i < doubtful.size(); ++i)
    doubtful[i]->nulls_kept = stmt.Int(static_cast<int>(i)) != 0;
}

void TableRebuild::ReplaceStoredTable(TableState& table) {
  const TableSpec& spec = table.spec;
  const std::string& name = spec.name;
  std::vector<std::pair<std::string, std::string>> triggers;
  std::optional<int64_t> sequence;
  std::optional<SortChunk> chunk;
  if (table.unstored) {
    // Never written: no rows, triggers or numbering to keep.
    for (auto& field : table.spec.fields) field.nulls_kept = false;
    catalog_.ExecSingle(CreateTableSql(spec, name, catalog_.key_checks_.KeysOf(name)));
    table.spec.order = StoredOrder(catalog_.connection_, name);
  } else {
    // The copy in key order and the index builds sort; the checks after the
    // rebuild look rows up and have the whole cache again.
    chunk.emplace(catalog_.connection_);
    KeepNulls(table);
    triggers = catalog_.extras_.WritersTriggers(name);
    sequence = StoredSequence(name);
    ReplaceRows(table);
  }
  SystemTable(catalog_.connection_)
      .Set(kTableKind, name, kOrderSetting, std::to_string(spec.order));
  catalog_.loader_.ShowSystemTable();
  ReclaimIndexNames(table);
  for (const auto& index : spec.indexes) {
    // A UNIQUE constraint came back with the table's statement.
    if (!index.primary && !index.virtual_only && !index.from_constraint) {
      catalog_.ExecSingle(CreateIndexSql(name, index));
    }
  }
  RestoreTriggers(name, triggers);
  if (sequence) RestoreSequence(name, *sequence);
}

// An index made while the table's old index of its name still stood took
// another name in the file; with the old table gone, the name is free again.
void TableRebuild::ReclaimIndexNames(TableState& table) {
  SystemTable system(catalog_.connection_);
  for (auto& index : table.spec.indexes) {
    if (index.physical_name.empty()) continue;
    // The rebuild has changed the model since the names were last read.
    catalog_.names_.Forget();
    std::string physical = catalog_.FreePhysicalName(index.name, table.spec.name);
    if (physical == index.physical_name) continue;
    system.Erase(kIndexKind, table.spec.name,
                 std::string(kNameSetting) + ":" + index.physical_name);
    if (!physical.empty()) {
      system.Set(kIndexKind, table.spec.name, std::string(kNameSetting) + ":" + physical,
                 index.name);
    }
    index.physical_name = std::move(physical);
  }
}

void TableRebuild::ReplaceRows(TableState& table) {
  const TableSpec& spec = table.spec;
  const std::string& name = spec.name;
  if (catalog_.Any("SELECT 1 FROM " + QuoteIdentifier(name) + " LIMIT 1")) {
    const std::string temporary = FreeTemporaryName();
    catalog_.ExecSingle(CreateTableSql(spec, temporary, catalog_.key_checks_.KeysOf(name)));
    CopyRows(table, temporary);
    catalog_.connection_.Exec("DROP TABLE " + QuoteIdentifier(name));
    TakeName(temporary, name);
  } else {
    // No rows to keep: made again under its own name. The rename would
    // rewrite and re-read the whole schema, once for every new table.
    catalog_.connection_.Exec("DROP TABLE " + QuoteIdentifier(name));
    catalog_.ExecSingle(CreateTableSql(spec, name, catalog_.key_checks_.KeysOf(name)));
  }
}

std::string TableRebuild::FreeTemporaryName() const {
  std::string temporary = "dbu_rebuild";
  for (int n = 2; catalog_.Any("SELECT 1 FROM sqlite_schema WHERE name = " +
                               QuoteLiteral(temporary) + " COLLATE NOCASE");
       ++n) {
    temporary = "dbu_rebuild" + std::to_string(n);
  }
  return temporary;
}

std::optional<int64_t> TableRebuild::StoredSequence(const std::string& table) const {
  if (!catalog_.connection_.HasTable("sqlite_sequence")) return {};
  auto stmt = catalog_.connection_.Prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
  stmt.BindText(1, table);
  if (stmt.Step()) return stmt.Int(0);
  return {};
}

void TableRebuild::RestoreSequence(const std::string& table, int64_t sequence) {
  Connection& connection = catalog_.connection_;
  auto stmt = connection.Prepare("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
  stmt.BindText(1, table);
  stmt.BindInt(2, sequence);
  stmt.Step();
  if (connection.Changes() == 0) {
    auto insert = connection.Prepare("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)");
    insert.BindText(1, table);
    insert.BindInt(2, sequence);
    insert.Step();
  }
}

void TableRebuild::CopyRows(TableState& table, const std::string& temporary) {
  const TableSpec& spec = table.spec;
  std::string columns;
  std::string values;
  const FieldSpec* alias = nullptr;
  for (const auto& field : spec.fields) {
    if (IsRowidAlias(spec, field)) alias = &field;
    if (!table.fills.count(field.uid)) continue;
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += QuoteIdentifier(field.name);
    values += table.fills.at(field.uid);
  }
  // Rows go in in key order: the new key index is then written front to
  // back. The old rowids come along only where they are the rows' order (no
  // key), a column (an alias) or the only thing copied: out of key order
  // they would scatter the inserts over the whole table. A stored table
  // without rowid has none to bring.
  const IndexSpec* key = PrimaryIndex(spec);
  std::string order = table.stored_without_rowid ? "" : "rowid";
  const bool rowid_kept = !table.stored_without_rowid && !alias && (!key || columns.empty());
  if (rowid_kept) {
    columns = columns.empty() ? "rowid" : "rowid, " + columns;
    values = values.empty() ? "rowid" : "rowid, " + values;
  }
  if (key && !alias) {
    order.clear();
    for (const auto& field : key->fields) {
      const FieldSpec* f = FindField(table.spec, field.name);
      if (!order.empty()) order += ", ";
      order += (f ? catalog_.pending_.Fill(table, *f) : "NULL") + (field.descending ? " DESC" : "");
    }
  }
  if (columns.empty()) return;
  CopyRowsNotingLosses("INSERT INTO " + QuoteIdentifier(temporary) + " (" + columns + ") SELECT " +
                           values + " FROM " + QuoteIdentifier(spec.name) +
                           (order.empty() ? "" : " ORDER BY " + order),
                       table);
  catalog_.origins_.Set(
      spec.name, RowOrigins::AfterRebuild(catalog_.origins_.Of(spec.name), table, rowid_kept));
}

// The legacy rename leaves the other tables' references to the name alone.
void TableRebuild::TakeName(const std::string& temporary, const std::string& name) {
  Connection& connection = catalog_.connection_;
  connection.Exec("PRAGMA legacy_alter_table = ON");
  try {
    connection.Exec("ALTER TABLE " + QuoteIdentifier(temporary) + " RENAME TO " +
                    QuoteIdentifier(name));
  } catch (const Error&) {
    connection.Exec("PRAGMA legacy_alter_table = OFF");
    throw;
  }
  connection.Exec("PRAGMA legacy_alter_table = OFF");
}

void TableRebuild::RestoreTriggers(
    const std::string& table, const std::vector<std::pair<std::string, std::string>>& triggers) {
  dropped_.clear();
  for (const auto& [name, sql] : triggers) {
    const StoredStatement trigger{"trigger", name, table, sql};
    if (!RemakeTrigger(trigger)) dropped_.push_back(trigger);
  }
}

bool TableRebuild::RemakeTrigger(const StoredStatement& trigger) {
  try {
    catalog_.ExecSingle(trigger.sql);
  } catch (const Error&) {
    return false;
  }
  if (StoredCompiles(catalog_.connection_, trigger)) return true;
  DropStored(catalog_.connection_, trigger);
  return false;
}

}  // namespace dbupdate::dao
