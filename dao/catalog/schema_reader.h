// Reads the native schema of any SQLite file into table and relation
// definitions: exact and deterministic, so that two reads of the same file,
// whoever wrote it, give the same model. Fails only on a statement of the
// schema that SQLite itself would not accept (Error 3000).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/table_spec.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

struct SchemaModel {
  std::vector<TableSpec> tables;  // in the file's schema order
  std::vector<RelationSpec> relations;
};

// next_uid numbers every field, index and relation read.
SchemaModel ReadSchema(Connection& connection, int64_t& next_uid);

// True for sqlite_* tables and tables named MSys*.
bool IsSystemTableName(std::string_view name);

// The AllowZeroLength check of a column and the IgnoreNulls condition of an
// index, as the layer writes them.
std::string ZeroLengthCheck(const std::string& column);
std::string IgnoreNullsCondition(const std::vector<IndexFieldSpec>& fields);
// An index term as an operand: the quoted column, or the expression in parentheses.
std::string IndexOperand(const IndexFieldSpec& field);
// The name an unnamed UNIQUE constraint over fields is shown by (then
// "_2", "_3", ... where the table has it already).
std::string UnnamedUniqueName(const std::vector<IndexFieldSpec>& fields);

// Keys of the settings kept in the system table: kind "field" or "index",
// object the table's name, name the setting, ":" and the member's name.
inline constexpr const char* kFieldKind = "field";
inline constexpr const char* kIndexKind = "index";
// Kind "table", keyed by the table's name: settings of the table itself.
inline constexpr const char* kTableKind = "table";
inline constexpr const char* kOrderSetting = "Order";
inline constexpr const char* kHiddenSetting = "Hidden";
inline constexpr const char* kAutoIncrementSetting = "AutoIncrement";
inline constexpr const char* kValidationTextSetting = "ValidationText";
inline constexpr const char* kRequiredSetting = "Required";
// Keyed by the index's name in the file; the value is its name in the model.
inline constexpr const char* kNameSetting = "Name";

}  // namespace dbupdate::dao
