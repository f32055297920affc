// Catalog's construction from the file, its lookups, its entries to the
// classes that do its jobs, and the run's transaction.
#include "dao/catalog/catalog.h"

#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/storage/file_format.h"
#include "dao/storage/sort_chunk.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

// The callback given to keys_ reaches pending_ through RowSource, and pending_ is declared after
// keys_, so it can run only once construction has got past the initialisers. Loading waits for the
// body for the same reason: by then every helper built on *this exists.
Catalog::Catalog(Connection& connection)
    : connection_(connection), keys_(connection, [this](const std::string& name) {
        auto table = FindTable(name);
        return table ? RowSource(*table) : std::string();
      }) {
  counts_ = RegisterConvertFunction(connection_);
  loader_.Load();
}

void Catalog::Reload() { loader_.Reload(); }

std::shared_ptr<TableState> Catalog::FindTable(const std::string& name) const {
  return tables_.Find(name);
}

std::shared_ptr<RelationState> Catalog::FindRelation(const std::string& name) const {
  return relations_.Find(name);
}

int Catalog::schema_format() {
  const int32_t format = ReadSchemaFormat(connection_.path());
  return format == 0 ? kCurrentFormat : format;
}

// True when the query yields a first row; later rows are not read.
bool Catalog::Any(const std::string& sql) { return connection_.Prepare(sql).Step(); }

// False means the statement failed and the savepoint undid whatever it had done, so the caller can
// take another way. The error itself is dropped here.
bool Catalog::TryNative(const std::string& sql) {
  Savepoint savepoint(connection_, "dbu_native");
  try {
    connection_.Exec(sql);
  } catch (const Error&) {
    savepoint.RollBack();
    return false;
  }
  savepoint.Release();
  return true;
}

void Catalog::ExecSingle(const std::string& sql) { connection_.ExecOne(sql); }

void Catalog::BuildIndex(const std::string& table, const IndexSpec& index) {
  // Held for its scope, so it is in force while the index is built.
  SortChunk chunk(connection_);
  ExecSingle(CreateIndexSql(table, index));
}

// Inside a change within another, the outer one may have changed the model
// already: its names are read afresh.
std::string Catalog::FreePhysicalName(const std::string& name, const std::string& table) {
  // The caller's own Change makes the depth 1; 2 or more means it is nested.
  if (savepoint_depth_ > 1) names_.Forget();
  // Both places count: the file may still hold names the model has changed, and a waiting table's
  // names may not be in the file yet.
  auto taken = [&](const std::string& candidate) {
    auto stmt = connection_.Prepare("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    stmt.BindText(1, candidate);
    return stmt.Step() || names_.Taken(tables_.list(), candidate);
  };
  // An empty result means the name can be used as it is. SQLite reserves the sqlite_ prefix, so
  // such a name gets a substitute even when free.
  if (!taken(name) && name.rfind("sqlite_", 0) != 0) return "";
  std::string base = name + " (" + table + ")";
  std::string candidate = base;
  // For index "ID" on table "Orders" the tries run "ID (Orders)", "ID (Orders) 2", "ID (Orders)
  // 3".
  for (int n = 2; taken(candidate); ++n) candidate = base + " " + std::to_string(n);
  return candidate;
}

// ---- the pending state and the rebuild ----

std::string Catalog::RowSource(const TableState& table) const { return pending_.RowSource(table); }

int64_t Catalog::CopyColumns(TableState& table, const std::vector<Copy>& copies) {
  return pending_.CopyColumns(table, copies);
}

int64_t Catalog::DeleteRowsWithNull(TableState& table, const std::vector<std::string>& fields,
                                    const std::string& reason) {
  return pending_.DeleteRowsWithNull(table, fields, reason);
}

int64_t Catalog::DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                               const std::vector<RelationFieldSpec>& pairs,
                               const std::string& reason) {
  return key_checks_.DeleteOrphans(foreign_table, primary_table, pairs, reason);
}

void Catalog::Flush(TableState& table) {
  if (!table.pending || table.dropped) return;
  Change change(*this);
  rebuild_.Run(table);
  change.Done();
  // Cleared only after the rebuild succeeds: if Run throws, the Change rolls back and the table
  // goes on waiting with its fills.
  table.pending = false;
  table.keys_wait = false;
  table.fills.clear();
}

void Catalog::ExpectRebuild(TableState& table, bool keys_wait) {
  if (table.unstored || table.dropped) return;
  pending_.Mark(table);
  // Once set, the wait holds through later calls that pass false, until Flush clears it.
  table.keys_wait = table.keys_wait || keys_wait;
}

// A rebuild may show the system table it made: walk a copy of the list.
void Catalog::FlushAll() {
  const auto tables = tables_.list();
  for (const auto& table : tables) Flush(*table);
}

// ---- transactions ----

void Catalog::BeginTransaction() {
  if (in_transaction_)
    Fail(kErrTooManyTransactions,
         "Could not start transaction; too many transactions already nested.");
  connection_.Exec("PRAGMA foreign_keys = OFF");
  connection_.Exec("BEGIN IMMEDIATE");
  in_transaction_ = true;
}

void Catalog::CommitTransaction() {
  if (!in_transaction_)
    Fail(kErrNoTransaction,
         "You tried to commit or roll back a transaction without first beginning a transaction.");
  // Waiting rebuilds join the transaction they belong to. in_transaction_ is still true, so their
  // Changes leave the foreign key setting alone, and a failure leaves the transaction open for a
  // rollback.
  FlushAll();
  connection_.Exec("COMMIT");
  in_transaction_ = false;
  connection_.Exec("PRAGMA foreign_keys = ON");
}

void Catalog::RollbackTransaction() {
  if (!in_transaction_)
    Fail(kErrNoTransaction,
         "You tried to commit or roll back a transaction without first beginning a transaction.");
  connection_.Exec("ROLLBACK");
  // What was learnt about rows during the transaction no longer holds once they are back as they
  // were.
  keys_.Clear();
  origins_.Clear();
  in_transaction_ = false;
  connection_.Exec("PRAGMA foreign_keys = ON");
  // Reload requires that no table waits, and the definitions that were waiting are given up with
  // the transaction.
  for (const auto& table : tables_) table->pending = false;
  Reload();
}

}  // namespace dbupdate::dao
