// The quarantine's way back to the rows as the run found them: the rows a
// statement yields, named by their rowid or key, are set aside in a
// temporary table of the originals' file, and one lookup there reads their
// originals; the cost is that of the rows named, never a scan of the
// target. A row whose original is not found keeps the values it has now.
#include <string>

#include "dao/convert/value_conversion.h"
#include "dao/records/quarantine.h"
#include "dao/storage/rows_table.h"

namespace dbupdate::dao {
namespace {

constexpr const char* kNamed = "temp.dbu_named";

std::string NamingColumn(int i) { return "dbu_n" + std::to_string(i + 1); }

// The rows set aside: their naming values, then their own columns.
class NamedRows {
 public:
  // Sets aside every row rows has left, its current one first.
  NamedRows(Connection& connection, Statement& rows, int width)
      : connection_(connection), width_(width) {
    std::string columns;
    for (int i = 0; i < rows.ColumnCount(); ++i) {
      const std::string column = i < width ? NamingColumn(i) : QuoteIdentifier(rows.ColumnName(i));
      columns += (i ? ", " : "") + column;
      if (i >= width) own_ += (own_.empty() ? "" : ", ") + column;
    }
    connection_.Exec(std::string("CREATE TABLE ") + kNamed + " (" + columns + ")");
    try {
      RowsTable source(connection_, rows);
      auto insert = connection_.Prepare(std::string("INSERT INTO ") + kNamed + " SELECT " +
                                        source.Columns() + " FROM " + RowsTable::kName);
      source.Run(insert);
      yielded_ = connection_.Changes();
    } catch (const Error&) {
      Drop();
      throw;
    }
  }
  ~NamedRows() { Drop(); }
  NamedRows(const NamedRows&) = delete;
  NamedRows& operator=(const NamedRows&) = delete;

  int64_t yielded() const { return yielded_; }
  // The rows whose naming values are all there.
  int64_t named() {
    auto count = connection_.Prepare(std::string("SELECT count(*) FROM ") + kNamed +
                                     " WHERE NOT (" + AnyNamingNull() + ")");
    count.Step();
    return count.Int(0);
  }
  // Their own columns, where where holds.
  Statement Own(const std::string& where) {
    return connection_.Prepare("SELECT " + own_ + " FROM " + kNamed + " WHERE " + where);
  }
  std::string AnyNamingNull() const {
    std::string test;
    for (int i = 0; i < width_; ++i) test += (i ? " OR " : "") + NamingColumn(i) + " IS NULL";
    return test;
  }
  std::string Naming() const {
    std::string naming;
    for (int i = 0; i < width_; ++i) naming += (i ? ", " : "") + NamingColumn(i);
    return naming;
  }

 private:
  void Drop() {
    try {
      connection_.Exec(std::string("DROP TABLE IF EXISTS ") + kNamed);
    } catch (const Error&) {
      // the temporary table goes with the connection
    }
  }

  Connection& connection_;
  int width_;
  std::string own_;
  int64_t yielded_ = 0;
};

std::string OriginalsOf(const RowOrigin& origin, const NamedRows& named) {
  std::string from = "SELECT * FROM main." + QuoteIdentifier(origin.table) + " WHERE ";
  if (origin.kind == RowOrigin::Kind::kRowid) {
    return from + "rowid IN (SELECT " + named.Naming() + " FROM " + kNamed + ")";
  }
  std::string key;
  for (const auto& expression : origin.original_key) key += (key.empty() ? "" : ", ") + expression;
  return from + "(" + key + ") IN (SELECT " + named.Naming() + " FROM " + kNamed + ")";
}

}  // namespace

Connection* Quarantine::Originals(const std::string& table) {
  if (originals_path_.empty() || originals_failed_) return nullptr;
  try {
    if (!originals_) {
      originals_ = Connection::Open(originals_path_, OpenMode::kImmutable);
      // A key converted by a rebuild names its original through the same conversion.
      RegisterConvertFunction(*originals_);
    }
    auto found =
        originals_->Prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    found.BindText(1, table);
    return found.Step() ? originals_.get() : nullptr;
  } catch (const Error&) {
    originals_failed_ = true;
    originals_.reset();
    return nullptr;
  }
}

int64_t Quarantine::KeepOriginals(const std::string& table, const RowOrigin& origin,
                                  Statement& rows, const std::string& reason) {
  if (!origin.changed()) return Keep(table, rows, reason);
  const int width = origin.NamingWidth();
  Connection* originals = width > 0 ? Originals(origin.table) : nullptr;
  if (!originals) return Keep(table, rows, reason, width);
  if (!rows.Step()) return 0;
  NamedRows named(*originals, rows, width);
  auto found = originals->Prepare(OriginalsOf(origin, named));
  const int64_t kept = Keep(table, found, reason);
  // Fewer originals than names: which are missing is not known, so every
  // row keeps its present values beside them rather than one being lost.
  auto present = named.Own(kept < named.named() ? "1" : named.AnyNamingNull());
  Keep(table, present, reason);
  return named.yielded();
}

}  // namespace dbupdate::dao
