// The values a rebuild's conversions lose: noted by field and row while the
// rows are copied, the rows kept in the quarantine from the stored table
// before it is dropped, and reported once the rebuild stands.
#include <map>
#include <string>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/table_rebuild.h"

namespace dbupdate::dao {
namespace {

// The stored rows of table named by rowids, all their columns as stored.
std::string RowsByRowid(const std::string& table) {
  return "SELECT * FROM " + QuoteIdentifier(table) +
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
  // Each row once, with every loss it had as its reason.
  std::map<int64_t, std::string> reasons;
  for (const auto& [uid, losses] : catalog_.counts_->by_field) {
    const FieldSpec* field = nullptr;
    for (const auto& candidate : table.spec.fields) {
      if (candidate.uid == uid) field = &candidate;
    }
    const std::string name = field ? field->name : std::to_string(uid);
    last_losses_.push_back(
        {table.spec.name, name,
         static_cast<int64_t>(losses.nulled.size()) + losses.nulled_without_rowid,
         static_cast<int64_t>(losses.cut.size()) + losses.cut_without_rowid});
    for (const int64_t rowid : losses.nulled) {
      reasons[rowid] += (reasons[rowid].empty() ? "" : "; ") + std::string("conversion of ") +
                        name + ": value nulled";
    }
    for (const int64_t rowid : losses.cut) {
      reasons[rowid] += (reasons[rowid].empty() ? "" : "; ") + std::string("conversion of ") +
                        name + ": text cut";
    }
  }
  catalog_.counts_->by_field.clear();
  if (!catalog_.quarantine_ || reasons.empty()) return;
  std::map<std::string, std::set<int64_t>> by_reason;
  for (const auto& [rowid, reason] : reasons) by_reason[reason].insert(rowid);
  for (const auto& [reason, rowids] : by_reason) {
    auto rows = catalog_.connection_.Prepare(RowsByRowid(table.spec.name));
    rows.BindText(1, JsonArray(rowids));
    catalog_.quarantine_->Keep(table.spec.name, rows, reason);
  }
}

void TableRebuild::ReportLostValues() {
  const std::vector<ValueLoss> losses = std::move(last_losses_);
  last_losses_.clear();
  if (!catalog_.value_losses_) return;
  for (const ValueLoss& loss : losses) catalog_.value_losses_(loss);
}

}  // namespace dbupdate::dao
