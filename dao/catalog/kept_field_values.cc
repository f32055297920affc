// The values of a field about to be deleted, kept in the quarantine with
// what names their rows in the table that stays: its key, else its rowid.
#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_sql.h"

namespace dbupdate::dao {
namespace {

// A column of the stored table ("" the rowid) and the name it takes in
// the quarantine.
struct Column {
  std::string stored;
  std::string name;
};

// The stored column whose values the field holds unchanged, if any: a
// field this run made or filled anew holds none of the file's values.
std::optional<std::string> StoredColumnOf(const TableState& table, const FieldSpec& field) {
  if (!table.pending) return field.name;
  const auto own = table.own_columns.find(field.uid);
  const auto fill = table.fills.find(field.uid);
  if (own == table.own_columns.end() || fill == table.fills.end() || own->second != fill->second) {
    return std::nullopt;
  }
  return table.stored_columns.at(own->second);
}

// The model's key when every field of it holds its stored values, else
// the stored rowid, else the stored key.
std::vector<Column> RowNames(const TableState& table) {
  std::vector<Column> names;
  if (const IndexSpec* key = PrimaryIndex(table.spec)) {
    for (const auto& part : key->fields) {
      const FieldSpec* field = nullptr;
      for (const auto& candidate : table.spec.fields) {
        if (candidate.name == part.name) field = &candidate;
      }
      const auto stored = field ? StoredColumnOf(table, *field) : std::nullopt;
      if (!stored) {
        names.clear();
        break;
      }
      names.push_back({*stored, part.name});
    }
  }
  if (!names.empty()) return names;
  const bool without_rowid = table.pending ? table.stored_without_rowid
                                           : table.spec.without_rowid && PrimaryIndex(table.spec);
  if (!without_rowid) return {{"", "rowid"}};
  for (const auto& column : table.stored_key) names.push_back({column, column});
  return names;
}

}  // namespace

int64_t Catalog::KeepFieldValues(TableState& table, const std::string& field_name,
                                 const std::string& reason) {
  if (!quarantine_ || table.unstored) return 0;
  const FieldSpec* field = FindField(table.spec, field_name);
  if (!field) return 0;
  const auto stored = StoredColumnOf(table, *field);
  if (!stored) return 0;
  std::string select;
  for (const Column& column : RowNames(table)) {
    select += (column.stored.empty() ? "rowid" : QuoteIdentifier(column.stored)) + " AS " +
              QuoteIdentifier(column.name) + ", ";
  }
  const std::string value = QuoteIdentifier(*stored);
  auto rows = connection_.Prepare(
      "SELECT " + select + value + " AS " + QuoteIdentifier(field_name) + " FROM " +
      QuoteIdentifier(table.spec.name) + " WHERE " + value + " IS NOT NULL");
  return quarantine_->Keep(table.spec.name, rows, reason);
}

}  // namespace dbupdate::dao
