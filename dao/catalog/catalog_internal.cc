// Definitions of the helpers declared in catalog_internal.h.
#include "dao/catalog/catalog_internal.h"

#include <algorithm>
#include <utility>

#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"

namespace dbupdate::dao {

void Fail(int32_t number, const std::string& description) {
  throw Error(number, description, kErrorSource);
}

const FieldSpec* FindField(const TableSpec& table, std::string_view name) {
  for (const auto& field : table.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

FieldSpec* FindField(TableSpec& table, std::string_view name) {
  return const_cast<FieldSpec*>(FindField(std::as_const(table), name));
}

IndexSpec* FindIndex(TableSpec& table, std::string_view name) {
  for (auto& index : table.indexes) {
    if (index.name == name) return &index;
  }
  return nullptr;
}

bool IndexUses(const IndexSpec& index, std::string_view field) {
  for (const auto& f : index.fields) {
    if (f.name == field) return true;
  }
  return false;
}

std::set<std::string> NameSet(const std::vector<IndexFieldSpec>& fields) {
  std::set<std::string> names;
  for (const auto& field : fields) names.insert(field.name);
  return names;
}

std::string NullTest(const std::vector<IndexFieldSpec>& fields, const char* test,
                     const char* joiner) {
  std::string sql;
  for (const auto& field : fields) {
    if (!sql.empty()) sql += joiner;
    sql += IndexOperand(field) + test;
  }
  return sql;
}

void NormaliseField(FieldSpec& field) {
  const bool variable =
      IsTextType(field.type) || field.type == dbBinary || field.type == dbLongBinary;
  field.attributes = (variable ? dbVariableField : dbFixedField) | dbUpdatableField |
                     (field.attributes & dbAutoIncrField);
  if (const int32_t fixed = FixedSize(field.type)) field.size = fixed;
  if (field.type == dbText && (field.size < 1 || field.size > 255)) field.size = 255;
  if (field.type == dbBinary && field.size < 1) field.size = 255;
  if (!IsTextType(field.type)) field.allow_zero_length = false;
}

namespace {

constexpr std::string_view kNumbering = "row_number() OVER (";

// A UNIQUE constraint holds plain columns over every row; over several
// columns, or one sorted its own way, it stands among the table's
// constraints. It carries the index's name unless the name is the one an
// unnamed constraint is shown by.
void NormaliseConstraint(IndexSpec& index) {
  const bool plain = std::none_of(index.fields.begin(), index.fields.end(),
                                  [](const IndexFieldSpec& field) { return field.expression; });
  if (!index.from_constraint || !index.unique || index.primary || index.ignore_nulls ||
      !index.where.empty() || !plain) {
    index.from_constraint = index.constraint_inline = index.constraint_named = false;
    return;
  }
  if (index.fields.size() != 1 || index.fields[0].descending) index.constraint_inline = false;
  index.constraint_named = index.constraint_named || index.name != UnnamedUniqueName(index.fields);
}

}  // namespace

std::string NumberingFill(bool without_rowid) {
  std::string fill(kNumbering);
  fill += without_rowid ? ")" : "ORDER BY rowid)";
  return fill;
}

bool IsNumberingFill(const std::string& fill) { return fill.starts_with(kNumbering); }

void NormaliseIndex(IndexSpec& index) {
  index.foreign = false;
  index.virtual_only = false;
  NormaliseConstraint(index);
  if (index.primary) {
    index.unique = true;
    index.required = true;
    index.ignore_nulls = false;
  }
}

// The table's row in sqlite_schema, which SQLite has just added: the last
// one, read from the end of the b-tree rather than by a scan of the schema.
int64_t StoredOrder(Connection& connection, const std::string& name) {
  auto last =
      connection.Prepare("SELECT rowid, type, name FROM sqlite_schema ORDER BY rowid DESC LIMIT 1");
  if (last.Step() && last.Text(1) == "table" && last.Text(2) == name) return last.Int(0);
  auto stmt =
      connection.Prepare("SELECT rowid FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  stmt.BindText(1, name);
  stmt.Step();
  return stmt.Int(0);
}

std::string TypeWordsOf(const FieldSpec& field) {
  if (field.declared_type) return TypeWords(*field.declared_type);
  return DeclaredType(field.type, field.size, (field.attributes & dbAutoIncrField) != 0);
}

}  // namespace dbupdate::dao
