#include "dao/catalog/pending_tables.h"

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"
#include "dao/records/bulk_delete.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

void PendingTables::Mark(TableState& table) {
  if (table.pending) return;
  table.unstored = false;
  table.fills.clear();
  table.fills_without_nulls.clear();
  // As written: WITHOUT ROWID takes effect only with a key.
  table.stored_without_rowid = table.spec.without_rowid && PrimaryIndex(table.spec);
  table.stored_columns.clear();
  table.own_columns.clear();
  table.stored_key.clear();
  table.own_triggers_dropped = false;
  const IndexSpec* key = PrimaryIndex(table.spec);
  if (key) {
    for (const auto& field : key->fields) table.stored_key.push_back(field.name);
  }
  for (const auto& field : table.spec.fields) {
    table.fills[field.uid] = QuoteIdentifier(field.name);
    table.stored_columns[table.fills[field.uid]] = field.name;
    table.own_columns[field.uid] = table.fills[field.uid];
    const bool in_key = key && IndexUses(*key, field.name);
    if (in_key || (field.required && !field.nulls_kept)) {
      table.fills_without_nulls.insert(table.fills[field.uid]);
    }
  }
  table.pending = true;
}

std::string PendingTables::Fill(const TableState& table, const FieldSpec& field) const {
  auto it = table.fills.find(field.uid);
  if (it != table.fills.end()) return it->second;
  return field.default_text ? "(" + *field.default_text + ")" : "NULL";
}

std::string PendingTables::RowSource(const TableState& table) const {
  if (!table.pending) return QuoteIdentifier(table.spec.name);
  std::string sql = "(SELECT ";
  bool first = true;
  for (const auto& field : table.spec.fields) {
    if (!first) sql += ", ";
    first = false;
    sql += (table.unstored ? "NULL" : Fill(table, field)) + " AS " + QuoteIdentifier(field.name);
  }
  if (first) sql += "NULL";
  // A table not yet written has no rows.
  if (table.unstored) return sql + " WHERE 0)";
  return sql + " FROM " + QuoteIdentifier(table.spec.name) + ")";
}

int64_t PendingTables::CopyColumns(TableState& table, const std::vector<FieldCopy>& copies) {
  if (table.unstored) catalog_.Flush(table);
  Mark(table);
  std::vector<std::pair<int64_t, std::string>> fills;
  for (const auto& copy : copies) {
    const FieldSpec* source = nullptr;
    FieldSpec* target = nullptr;
    for (auto& field : table.spec.fields) {
      if (field.uid == copy.source_uid) source = &field;
      if (field.uid == copy.target_uid) target = &field;
    }
    if (!source || !target)
      Fail(kErrItemNotFound, "Item not found in this collection: a field of the copy.");
    if (target->attributes & dbAutoIncrField) continue;
    fills.emplace_back(target->uid, CopyFill(table, *source, *target));
  }
  // The values are converted once, by the table's rebuild; only the row
  // count is needed now.
  auto stmt =
      catalog_.connection_.Prepare("SELECT count(*) FROM " + QuoteIdentifier(table.spec.name));
  stmt.Step();
  for (auto& [uid, fill] : fills) table.fills[uid] = std::move(fill);
  return stmt.Int(0);
}

// A field whose type stays takes every value as it is stored; only a change
// of type converts. A column that would store the same values otherwise
// (TEXT and MEMO are both memo fields) keeps the source's declaration.
std::string PendingTables::CopyFill(const TableState& table, const FieldSpec& source,
                                    FieldSpec& target) const {
  const std::string value = Fill(table, source);
  if (source.type == target.type && source.size == target.size) {
    if (StorageOf(TypeWordsOf(target)) != StorageOf(TypeWordsOf(source))) {
      target.declared_type = source.declared_type;
    }
    if (IsTextType(target.type) && !target.allow_zero_length) return "nullif(" + value + ", '')";
    return value;
  }
  // The target's uid and the stored row's rowid (or key) name each value a
  // conversion loses.
  std::string row = "rowid";
  if (table.stored_without_rowid) {
    row = "NULL";
    for (const auto& column : table.stored_key) row += ", " + QuoteIdentifier(column);
  }
  return std::string(kConvertFunction) + "(" + value + ", " + std::to_string(target.type) + ", " +
         std::to_string(target.size) + ", " + (target.allow_zero_length ? "1" : "0") + ", " +
         (IsDateOnly(TypeWordsOf(target)) ? "1" : "0") + ", " + std::to_string(target.uid) + ", " +
         row + ")";
}

std::optional<std::vector<std::string>> PendingTables::StoredColumns(
    const TableState& table, const std::vector<std::string>& fields) const {
  if (!table.pending) return fields;
  std::vector<std::string> columns;
  for (const auto& name : fields) {
    const FieldSpec* field = FindField(table.spec, name);
    const auto fill = field ? table.fills.find(field->uid) : table.fills.end();
    const auto stored = fill == table.fills.end() ? table.stored_columns.end()
                                                  : table.stored_columns.find(fill->second);
    if (stored == table.stored_columns.end()) return std::nullopt;
    columns.push_back(stored->second);
  }
  return columns;
}

// A table waiting for its rebuild keeps waiting when the fields are stored
// columns as they are: the rebuild copies what the deletion leaves.
int64_t PendingTables::DeleteRowsWithNull(TableState& table, const std::vector<std::string>& fields,
                                          const std::string& reason) {
  std::optional<std::vector<std::string>> columns = StoredColumns(table, fields);
  if (!columns) {
    if (table.pending && catalog_.quarantine_) return DeleteAfterRebuild(table, fields, reason);
    catalog_.Flush(table);
    columns = fields;
  }
  return DeleteRowsWithNullIn(catalog_.connection_, table.spec.name, *columns,
                              {catalog_.quarantine_, reason, catalog_.origins_.Find(table)});
}

// The rebuild may number the rows afresh and leaves those with a null no
// key to be found by: they are kept first, from the stored rows whose
// fills give the null, and the conversions' counts stay the copy's alone.
int64_t PendingTables::DeleteAfterRebuild(TableState& table, const std::vector<std::string>& fields,
                                          const std::string& reason) {
  std::string where;
  for (const auto& name : fields) {
    const FieldSpec* field = FindField(table.spec, name);
    if (!where.empty()) where += " OR ";
    // Appended piece by piece: GCC 12's -O3 misreads "(" + a temporary as an overlapping copy.
    if (field) {
      where += '(';
      where += Fill(table, *field);
      where += ')';
    } else {
      where += "NULL";
    }
    where += " IS NULL";
  }
  const RowOrigin origin = catalog_.origins_.Of(table.spec.name);
  Quarantine& quarantine = *catalog_.quarantine_;
  quarantine.Savepoint();
  int64_t deleted = 0;
  try {
    const ConversionCounts counted = *catalog_.counts_;
    auto rows = catalog_.connection_.Prepare("SELECT " + origin.Naming() + "* FROM " +
                                             QuoteIdentifier(table.spec.name) + " WHERE " + where);
    quarantine.KeepOriginals(table.spec.name, origin, rows, reason);
    catalog_.counts_->unconvertible = counted.unconvertible;
    catalog_.counts_->truncated = counted.truncated;
    catalog_.Flush(table);
    deleted = DeleteRowsWithNullIn(catalog_.connection_, table.spec.name, fields);
  } catch (const Error&) {
    quarantine.RollbackToSavepoint();
    quarantine.ReleaseSavepoint();
    throw;
  }
  quarantine.ReleaseSavepoint();
  return deleted;
}

}  // namespace dbupdate::dao
