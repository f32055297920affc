#include "dao/records/quarantine.h"

#include <filesystem>
#include <set>
#include <vector>

namespace dbupdate::dao {

Quarantine::Quarantine(std::string path, std::string run_time)
    : path_(std::move(path)), run_time_(std::move(run_time)) {}

Quarantine::~Quarantine() {
  try {
    Rollback();
  } catch (const Error&) {
    // an uncommitted quarantine goes with its connection
  }
  RemoveIfMadeEmpty();
}

void Quarantine::RemoveIfMadeEmpty() {
  if (!made_here_ || rows_ > 0 || in_transaction_) return;
  connection_.reset();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  std::filesystem::remove(path_ + "-journal", ignored);
  made_here_ = false;
}

Connection& Quarantine::Open() {
  if (!connection_) {
    made_here_ = !std::filesystem::exists(path_);
    connection_ = Connection::Open(path_, OpenMode::kCreate);
  }
  if (!in_transaction_) {
    connection_->Exec("BEGIN IMMEDIATE");
    in_transaction_ = true;
  }
  if (savepoint_asked_ && !savepoint_made_) {
    connection_->Exec("SAVEPOINT dbu_quarantine");
    savepoint_made_ = true;
  }
  return *connection_;
}

std::string Quarantine::Prepared(const std::string& table, const Statement& rows) {
  Connection& connection = Open();
  const std::string name = QuoteIdentifier(table);
  connection.Exec("CREATE TABLE IF NOT EXISTS " + name + " (" + QuoteIdentifier(kQuarantineReason) +
                  ", " + QuoteIdentifier(kQuarantineTime) + ")");
  std::set<std::string> present;
  auto columns = connection.Prepare("SELECT name FROM pragma_table_info(?1)");
  columns.BindText(1, table);
  while (columns.Step()) present.insert(columns.Text(0));
  std::string names = QuoteIdentifier(kQuarantineReason) + ", " + QuoteIdentifier(kQuarantineTime);
  std::string values = "?1, ?2";
  for (int i = 0; i < rows.ColumnCount(); ++i) {
    const std::string column = rows.ColumnName(i);
    // A table that gained a column since an earlier run gains it here too.
    if (!present.count(column)) {
      connection.Exec("ALTER TABLE " + name + " ADD COLUMN " + QuoteIdentifier(column));
      present.insert(column);
    }
    names += ", " + QuoteIdentifier(column);
    values += ", ?" + std::to_string(i + 3);
  }
  return "INSERT INTO " + name + " (" + names + ") VALUES (" + values + ")";
}

int64_t Quarantine::Keep(const std::string& table, Statement& rows, const std::string& reason) {
  if (!rows.Step()) return 0;
  auto insert = Open().Prepare(Prepared(table, rows));
  int64_t kept = 0;
  do {
    insert.BindText(1, reason);
    insert.BindText(2, run_time_);
    for (int i = 0; i < rows.ColumnCount(); ++i) insert.BindColumnOf(i + 3, rows, i);
    insert.Step();
    insert.Reset();
    ++kept;
  } while (rows.Step());
  pending_rows_ += kept;
  return kept;
}

void Quarantine::Savepoint() {
  savepoint_asked_ = true;
  savepoint_made_ = false;
  rows_at_savepoint_ = pending_rows_;
}

void Quarantine::RollbackToSavepoint() {
  if (savepoint_made_) connection_->Exec("ROLLBACK TO dbu_quarantine");
  pending_rows_ = rows_at_savepoint_;
}

void Quarantine::ReleaseSavepoint() {
  if (savepoint_made_) connection_->Exec("RELEASE dbu_quarantine");
  savepoint_asked_ = false;
  savepoint_made_ = false;
}

void Quarantine::Commit() {
  if (!in_transaction_) return;
  connection_->Exec("COMMIT");
  in_transaction_ = false;
  rows_ += pending_rows_;
  pending_rows_ = 0;
}

void Quarantine::Rollback() {
  savepoint_asked_ = false;
  savepoint_made_ = false;
  if (!in_transaction_) return;
  in_transaction_ = false;
  pending_rows_ = 0;
  connection_->Exec("ROLLBACK");
  RemoveIfMadeEmpty();
}

}  // namespace dbupdate::dao
