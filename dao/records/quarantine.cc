/*
 * Copies rows from a caller's statement into a second SQLite file, inside a transaction that
 * begins with the first write. Keep goes through Open, which brings the connection, the
 * transaction and any savepoints asked for up to date before Prepared fits the table to the
 * incoming columns. Rows count as pending until Commit moves them to the committed total, and that
 * total decides whether a file made here may be removed.
 */
#include "dao/records/quarantine.h"

#include <filesystem>
#include <set>
#include <vector>

#include "dao/storage/rows_table.h"

namespace dbupdate::dao {
namespace {

// The depth in the vector is the name's suffix, so nested savepoints have distinct names.
std::string SavepointName(std::size_t depth) { return "dbu_quarantine" + std::to_string(depth); }

}  // namespace

Quarantine::Quarantine(std::string path, std::string run_time)
    : path_(std::move(path)), run_time_(std::move(run_time)) {}

Quarantine::~Quarantine() {
  try {
    // An exception must not leave a destructor. Rollback clears in_transaction_ before its SQL
    // runs, so the removal below still goes ahead when that SQL fails.
    Rollback();
  } catch (const Error&) {
    // an uncommitted quarantine goes with its connection
  }
  RemoveIfMadeEmpty();
}

void Quarantine::RemoveIfMadeEmpty() {
  if (!made_here_ || rows_ > 0 || in_transaction_) return;
  // The connection is closed before its file is removed, as some platforms refuse to delete an
  // open file.
  connection_.reset();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  std::filesystem::remove(path_ + "-journal", ignored);
  made_here_ = false;
}

Connection& Quarantine::Open() {
  if (!connection_) {
    // This has to be asked before opening, because kCreate makes the file.
    made_here_ = !std::filesystem::exists(path_);
    connection_ = Connection::Open(path_, OpenMode::kCreate);
  }
  if (!in_transaction_) {
    connection_->Exec("BEGIN IMMEDIATE");
    in_transaction_ = true;
  }
  // Going from the outermost inward keeps SQLite's nesting in the same order as the vector.
  for (std::size_t i = 0; i < savepoints_.size(); ++i) {
    if (savepoints_[i].made) continue;
    connection_->Exec("SAVEPOINT " + SavepointName(i));
    savepoints_[i].made = true;
  }
  return *connection_;
}

std::string Quarantine::Prepared(const std::string& table, const Statement& rows, int first,
                                 const std::string& source) {
  Connection& connection = Open();
  // Named in main: a temporary table of the same name would come first.
  const std::string name = "main." + QuoteIdentifier(table);
  connection.Exec("CREATE TABLE IF NOT EXISTS " + name + " (" + QuoteIdentifier(kQuarantineReason) +
                  ", " + QuoteIdentifier(kQuarantineTime) + ")");
  std::set<std::string> present;
  auto columns = connection.Prepare("SELECT name FROM pragma_table_info(?1, 'main')");
  columns.BindText(1, table);
  while (columns.Step()) present.insert(columns.Text(0));
  std::string names = QuoteIdentifier(kQuarantineReason) + ", " + QuoteIdentifier(kQuarantineTime);
  for (int i = first; i < rows.ColumnCount(); ++i) {
    const std::string column = rows.ColumnName(i);
    // A table that gained a column since an earlier run gains it here too.
    if (!present.count(column)) {
      connection.Exec("ALTER TABLE " + name + " ADD COLUMN " + QuoteIdentifier(column));
      present.insert(column);
    }
    names += ", " + QuoteIdentifier(column);
  }
  return "INSERT INTO " + name + " (" + names + ") SELECT ?1, ?2, " + source;
}

// One statement of the quarantine's own connection writes every row, read
// from rows as they come: no call per row between the two files.
int64_t Quarantine::Keep(const std::string& table, Statement& rows, const std::string& reason,
                         int first) {
  // Stepping first means that a statement without rows creates neither file nor table. The row now
  // current is still to be copied, so source must start with it.
  if (!rows.Step()) return 0;
  Connection& connection = Open();
  RowsTable source(connection, rows, first);
  auto insert = connection.Prepare(
      Prepared(table, rows, first, source.Columns() + " FROM " + RowsTable::kName));
  insert.BindText(1, reason);
  insert.BindText(2, run_time_);
  source.Run(insert);
  const int64_t kept = connection.Changes();
  pending_rows_ += kept;
  return kept;
}

void Quarantine::Savepoint() { savepoints_.push_back({false, pending_rows_}); }

void Quarantine::RollbackToSavepoint() {
  if (savepoints_.empty()) return;
  // A mark not yet made has had no write after it, so there is nothing to undo in the file. With 5
  // rows pending at the mark and 3 kept since, the count returns from 8 to 5. ROLLBACK TO leaves
  // the savepoint standing, so it still has to be released.
  const Mark& mark = savepoints_.back();
  if (mark.made) connection_->Exec("ROLLBACK TO " + SavepointName(savepoints_.size() - 1));
  pending_rows_ = mark.rows;
}

void Quarantine::ReleaseSavepoint() {
  if (savepoints_.empty()) return;
  if (savepoints_.back().made)
    connection_->Exec("RELEASE " + SavepointName(savepoints_.size() - 1));
  savepoints_.pop_back();
}

void Quarantine::Commit() {
  if (!in_transaction_) return;
  // If this throws, the transaction still counts as open and its rows as pending, so Rollback can
  // follow.
  connection_->Exec("COMMIT");
  in_transaction_ = false;
  savepoints_.clear();
  rows_ += pending_rows_;
  pending_rows_ = 0;
}

void Quarantine::Rollback() {
  savepoints_.clear();
  if (!in_transaction_) return;
  in_transaction_ = false;
  pending_rows_ = 0;
  connection_->Exec("ROLLBACK");
  RemoveIfMadeEmpty();
}

}  // namespace dbupdate::dao
