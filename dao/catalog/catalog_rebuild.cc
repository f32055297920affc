// The rebuild of a pending table: its rows copied into the table as the
// model shows it, all or nothing.
#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_objects.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/storage/system_table.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

// A required field that the rebuilt rows would leave null keeps those nulls:
// one scan answers for every field whose fill may hold one.
void Catalog::KeepNulls(TableState& table) {
  const IndexSpec* key = PrimaryIndex(table.spec);
  std::vector<FieldSpec*> doubtful;
  std::string probe;
  for (auto& field : table.spec.fields) {
    const bool in_key = key && IndexUses(*key, field.name);
    const std::string fill = FillSql(table, field);
    field.nulls_kept = false;
    if (!field.required || in_key || table.fills_without_nulls.count(fill)) continue;
    doubtful.push_back(&field);
    probe += std::string(probe.empty() ? "" : ", ") + "max((" + fill + ") IS NULL)";
  }
  if (doubtful.empty()) return;
  auto stmt = connection_.Prepare("SELECT " + probe + " FROM " + QuoteIdentifier(table.spec.name));
  stmt.Step();
  for (size_t i = 0; i < doubtful.size(); ++i)
    doubtful[i]->nulls_kept = stmt.Int(static_cast<int>(i)) != 0;
}

// The rows that broke a relation before (a file written with foreign keys
// off) are no fault of the rebuild: only a rebuild that adds to them fails.
// Finding some, it is undone to count them in the old rows, then made again;
// a check that waits keeps the count from before the rebuild it waits after.
void Catalog::Rebuild(TableState& table) {
  const bool keys_met = KeysKnownMet(table.spec.name);
  keys_.ForgetOrphansOf(table.spec.name);
  std::vector<std::string> waiting;
  const std::vector<std::string> checked = CheckedAfterRebuild(table, keys_met, waiting);
  // What a table broke before: kept by a check that waits, else counted in
  // the stored rows as they are before this rebuild.
  const auto broken_before = [&](const std::string& name) {
    auto known = keys_.unchecked().find(name);
    return known != keys_.unchecked().end() ? known->second : CountViolations({name});
  };
  std::map<std::string, Violations> still_unchecked;
  for (const auto& name : waiting) still_unchecked[name] = broken_before(name);
  const int64_t copied_before = rows_copied_;
  Savepoint savepoint(connection_, "dbu_rebuild");
  if (quarantine_) quarantine_->Savepoint();
  std::vector<StoredStatement> dropped;
  try {
    dropped = ReplaceStoredTable(table);
    bool broken = false;
    for (const auto& name : checked) {
      broken = broken || Any("PRAGMA foreign_key_check(" + QuoteIdentifier(name) + ")");
    }
    if (broken) {
      const Violations after = CountViolations(checked);
      savepoint.Restart();
      if (quarantine_) quarantine_->RollbackToSavepoint();
      rows_copied_ = copied_before;
      Violations before;
      for (const auto& name : checked) before.merge(broken_before(name));
      for (const auto& [tables, count] : after) {
        auto old = before.find(tables);
        if (count > (old == before.end() ? 0 : old->second)) {
          Fail(3201,
               "You can't add or change a record because a related record is required in table '" +
                   tables.second + "': the rebuild of '" + table.spec.name +
                   "' leaves records of '" + tables.first + "' without one.");
        }
      }
      dropped = ReplaceStoredTable(table);
    }
  } catch (const Error&) {
    savepoint.RollBack();
    if (quarantine_) quarantine_->RollbackToSavepoint();
    last_losses_.clear();
    rows_copied_ = copied_before;
    throw;
  }
  savepoint.Release();
  if (quarantine_) quarantine_->ReleaseSavepoint();
  dropped_triggers_.insert(dropped_triggers_.end(), dropped.begin(), dropped.end());
  ReportLostValues();
  keys_.SetUnchecked(std::move(still_unchecked));
  SaveExtras(table);
  WriteOwnTriggers(table.spec);
}

// A trigger that names a column the table no longer has would fail every
// statement that fires it: it stays dropped, as SQLite drops those of a
// dropped table, and the caller hears of it.
bool Catalog::RemakeTrigger(const StoredStatement& trigger) {
  try {
    ExecSingle(trigger.sql);
  } catch (const Error&) {
    return false;
  }
  if (StoredCompiles(connection_, trigger)) return true;
  DropStored(connection_, trigger);
  return false;
}

std::vector<StoredStatement> Catalog::ReplaceStoredTable(TableState& table) {
  KeepNulls(table);
  const TableSpec& spec = table.spec;
  const std::string& name = spec.name;
  std::string temporary = "dbu_rebuild";
  for (int n = 2; Any("SELECT 1 FROM sqlite_schema WHERE name = " + QuoteLiteral(temporary) +
                      " COLLATE NOCASE");
       ++n) {
    temporary = "dbu_rebuild" + std::to_string(n);
  }
  const std::vector<std::string> triggers = Triggers(name, "sql", false);
  const std::vector<std::string> trigger_names = Triggers(name, "name", false);
  std::optional<int64_t> sequence;
  if (Any("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'")) {
    auto stmt = connection_.Prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
    stmt.BindText(1, name);
    if (stmt.Step()) sequence = stmt.Int(0);
  }
  ExecSingle(CreateTableSql(spec, temporary, KeysOf(name)));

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
  if (!table.stored_without_rowid && !alias && (!key || columns.empty())) {
    columns = columns.empty() ? "rowid" : "rowid, " + columns;
    values = values.empty() ? "rowid" : "rowid, " + values;
  }
  if (key && !alias) {
    order.clear();
    for (const auto& field : key->fields) {
      const FieldSpec* f = FindField(table.spec, field.name);
      if (!order.empty()) order += ", ";
      order += (f ? FillSql(table, *f) : "NULL") + (field.descending ? " DESC" : "");
    }
  }
  if (!columns.empty()) {
    CopyRowsNotingLosses("INSERT INTO " + QuoteIdentifier(temporary) + " (" + columns +
                             ") SELECT " + values + " FROM " + QuoteIdentifier(name) +
                             (order.empty() ? "" : " ORDER BY " + order),
                         table);
  }
  connection_.Exec("DROP TABLE " + QuoteIdentifier(name));
  // The legacy rename leaves the other tables' references to the name alone.
  connection_.Exec("PRAGMA legacy_alter_table = ON");
  try {
    connection_.Exec("ALTER TABLE " + QuoteIdentifier(temporary) + " RENAME TO " +
                     QuoteIdentifier(name));
  } catch (const Error&) {
    connection_.Exec("PRAGMA legacy_alter_table = OFF");
    throw;
  }
  connection_.Exec("PRAGMA legacy_alter_table = OFF");
  SystemTable(connection_).Set(kTableKind, name, kOrderSetting, std::to_string(spec.order));
  ShowSystemTable();
  for (const auto& index : spec.indexes) {
    // A UNIQUE constraint came back with the table's statement.
    if (!index.primary && !index.virtual_only && !index.from_constraint) {
      ExecSingle(CreateIndexSql(name, index));
    }
  }
  std::vector<StoredStatement> dropped;
  for (size_t i = 0; i < triggers.size(); ++i) {
    const StoredStatement trigger{"trigger", trigger_names[i], name, triggers[i]};
    if (!RemakeTrigger(trigger)) dropped.push_back(trigger);
  }
  if (sequence) {
    auto stmt =
        connection_.Prepare("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
    stmt.BindText(1, name);
    stmt.BindInt(2, *sequence);
    stmt.Step();
    if (connection_.Changes() == 0) {
      auto insert = connection_.Prepare("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)");
      insert.BindText(1, name);
      insert.BindInt(2, *sequence);
      insert.Step();
    }
  }
  return dropped;
}

void Catalog::Flush(TableState& table) {
  if (!table.pending || table.dropped) return;
  Change change(*this);
  Rebuild(table);
  change.Done();
  table.pending = false;
  table.fills.clear();
}

// A rebuild may show the system table it made: walk a copy of the list.
void Catalog::FlushAll() {
  const auto tables = tables_;
  for (const auto& table : tables) Flush(*table);
}

}  // namespace dbupdate::dao
