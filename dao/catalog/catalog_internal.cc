// Definitions of the helpers declared in catalog_internal.h.
#include "dao/catalog/catalog_internal.h"

#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"

namespace dbupdate::dao {

void Fail(int32_t number, const std::string& description) {
  throw Error(number, description, kErrorSource);
}

FieldSpec* FindField(TableSpec& table, std::string_view name) {
  for (auto& field : table.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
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

void NormaliseIndex(IndexSpec& index) {
  index.foreign = false;
  index.virtual_only = false;
  index.from_constraint = false;
  if (index.primary) {
    index.unique = true;
    index.required = true;
    index.ignore_nulls = false;
  }
}

std::string TypeWordsOf(const FieldSpec& field) {
  if (field.declared_type) return TypeWords(*field.declared_type);
  return DeclaredType(field.type, field.size, (field.attributes & dbAutoIncrField) != 0);
}

}  // namespace dbupdate::dao
