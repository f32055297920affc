// The values a rebuild's conversions lose: noted by field and row while the
// rows are copied, the rows kept in the quarantine from the stored table
// before it is dropped, and reported once the rebuild stands.
#include <algorithm>
#include <map>
#include <string>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/table_rebuild.h"

namespace dbupdate::dao {
namespace {

// The stored rows of table named by rowids, all their columns as stored,
// after what names their originals.
std::string RowsByRowid(const std::string& table, const std::string& naming) {
  return "SELECT " + naming + "* FROM " + QuoteIdentifier(table) +
         " WHERE rowid IN (SELECT value FROM json_each(?1))";
}

std::string JsonArray(const std::set<int64_t>& rowids) {
  std::string json = "[";
  for (const int64_t rowid : rowids) {
    if (json.size() > 1) json += ',';
    json += std::to_string(rowid);
  }
  return json + "]";
}

// Rows of a table without rowid looked up by key, so many to a statement.
constexpr std::size_t kKeysPerLookup = 200;

// The stored rows of table whose key columns hold one of rows values lists.
std::string RowsByKey(const std::string& table, const std::string& naming,
                      const std::vector<std::string>& key, std::size_t rows) {
  std::string columns;
  std::string row = "(";
  for (std::size_t i = 0; i < key.size(); ++i) {
    columns += (i ? ", " : "") + QuoteIdentifier(key[i]);
    row += i ? ", ?" : "?";
  }
  row += ")";
  std::string values;
  for (std::size_t i = 0; i < rows; ++i) values += (i ? ", " : "") + row;
  return "SELECT " + naming + "* FROM " + QuoteIdentifier(table) + " WHERE (" + columns +
         ") IN (VALUES " + values + ")";
}

// Each row once, with every loss it had as its reason.
template <typename Row>
void AddReason(std::map<Row, std::string>& reasons, const std::set<Row>& rows,
               const std::string& reason) {
  for (const Row& row : rows) reasons[row] += (reasons[row].empty() ? "" : "; ") + reason;
}

template <typename Row>
std::map<std::string, std::vector<Row>> ByReason(const std::map<Row, std::string>& reasons) {
  std::map<std::string, std::vector<Row>> grouped;
  for (const auto& [row, reason] : reasons) grouped[reason].push_back(row);
  return grouped;
}

}  // namespace

void TableRebuild::CopyRowsNotingLosses(const std::string& insert, TableState& table) {
  catalog_.counts_->by_field.clear();
  catalog_.counts_->capturing = true;
  try {
    catalog_.connection_.Exec(insert);
  } catch (const Error&) {
    catalog_.counts_->capturing = false;
    throw;
  }
  catalog_.counts_->capturing = false;
  catalog_.rows_copied_ += catalog_.connection_.Changes();
  KeepRowsThatLostValues(table);
}

void TableRebuild::KeepRowsThatLostValues(const TableState& table) {
  last_losses_.clear();
  std::map<int64_t, std::string> by_rowid;
  std::map<std::vector<Value>, std::string> by_key;
  for (const auto& [uid, losses] : catalog_.counts_->by_field) {
    const FieldSpec* field = nullptr;
    for (const auto& candidate : table.spec.fields) {
      if (candidate.uid == uid) field = &candidate;
    }
    const std::string name = field ? field->name : std::to_string(uid);
    last_losses_.push_back({table.spec.name, name,
                            static_cast<int64_t>(losses.nulled.size() + losses.nulled_keys.size()),
                            static_cast<int64_t>(losses.cut.size() + losses.cut_keys.size())});
    const std::string nulled = "conversion of " + name + ": value nulled";
    const std::string cut = "conversion of " + name + ": text cut";
    AddReason(by_rowid, losses.nulled, nulled);
    AddReason(by_rowid, losses.cut, cut);
    AddReason(by_key, losses.nulled_keys, nulled);
    AddReason(by_key, losses.cut_keys, cut);
  }
  catalog_.counts_->by_field.clear();
  if (!catalog_.quarantine_) return;
  const RowOrigin origin = catalog_.origins_.Of(table.spec.name);
  for (const auto& [reason, rowids] : ByReason(by_rowid)) {
    auto rows = catalog_.connection_.Prepare(RowsByRowid(table.spec.name, origin.Naming()));
    rows.BindText(1, JsonArray(std::set<int64_t>(rowids.begin(), rowids.end())));
    catalog_.quarantine_->KeepOriginals(table.spec.name, origin, rows, reason);
  }
  for (const auto& [reason, keys] : ByReason(by_key)) KeepRowsByKey(table, keys, reason);
}

void TableRebuild::KeepRowsByKey(const TableState& table,
                                 const std::vector<std::vector<Value>>& keys,
                                 const std::string& reason) {
  for (std::size_t first = 0; first < keys.size(); first += kKeysPerLookup) {
    const std::size_t count = std::min(kKeysPerLookup, keys.size() - first);
    const RowOrigin origin = catalog_.origins_.Of(table.spec.name);
    auto rows = catalog_.connection_.Prepare(
        RowsByKey(table.spec.name, origin.Naming(), table.stored_key, count));
    int parameter = 1;
    for (std::size_t i = first; i < first + count; ++i) {
      for (const Value& value : keys[i]) BindValue(rows, parameter++, value);
    }
    catalog_.quarantine_->KeepOriginals(table.spec.name, origin, rows, reason);
  }
}

void TableRebuild::ReportLostValues() {
  const std::vector<ValueLoss> losses = std::move(last_losses_);
  last_losses_.clear();
  if (!catalog_.value_losses_) return;
  for (const ValueLoss& loss : losses) catalog_.value_losses_(loss);
}

}  // namespace dbupdate::dao
