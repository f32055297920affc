// The SQL text of the layer's own definitions: tables, columns, keys,
// indexes. Every name is quoted; texts of defaults and checks go in only
// after ValidateExpression has shown them to be one expression.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dao/model/table_spec.h"
#include "dao/sql/type_text.h"

namespace dbupdate::dao {

// The field as the table's statement writes it: in a STRICT table, with a
// type STRICT allows when its own is none of them.
FieldSpec WrittenField(const TableSpec& table, const FieldSpec& field);
std::string ColumnSql(const FieldSpec& field, bool in_primary_key, bool autoincrement_key,
                      const std::string& key_name);
// relations: those whose ForeignTable is this table, written as its foreign keys.
std::string CreateTableSql(const TableSpec& table, const std::string& name,
                           const std::vector<const RelationSpec*>& relations);
std::string CreateIndexSql(const std::string& table, const IndexSpec& index);
// The rows an index holds, as a WHERE condition; empty: every row.
std::string IndexCondition(const IndexSpec& index);
// Throws 3075 unless each expression term of the index and its condition is
// one expression as written: no text can end the statement it goes into.
void ValidateIndexTexts(const IndexSpec& index);
std::string ForeignKeySql(const RelationSpec& relation);

// Our own triggers start with this name; they are no object of the model
// and a rebuild writes them anew instead of copying them.
inline constexpr const char* kOwnTriggerPrefix = "MSysDbUpdate:";
// Numbers an auto-increment field that is not the rowid: a new row that
// leaves the field null gets one more than the greatest number in the table.
std::string AutoNumberTriggerSql(const TableSpec& table, const FieldSpec& field);

// Refuses a null in a required field whose older rows keep theirs: a new
// row (update false), or a null written into the field by an update (update
// true); an update of the row's other columns leaves its old null alone.
std::string RequiredTriggerSql(const TableSpec& table, const FieldSpec& field, bool update);

// Throws 3075 unless text is exactly one DEFAULT value (is_default) or one
// CHECK expression: no text can end the statement it is written into.
void ValidateExpression(const std::string& text, bool is_default, const std::string& field);

using sql::TypeWords;

// Throws 3259 unless text is exactly one declared type, as a column
// definition takes it: nothing in it can end the definition.
void ValidateTypeName(const std::string& text, const std::string& field);

// The table's declaration beyond fields and indexes, and the table with another.
TableDeclaration DeclarationOf(const TableSpec& table);
void Declare(TableSpec& table, const TableDeclaration& declaration);
// Throws 3075 unless each CHECK is one table constraint and each generated
// column one column definition, as written: none can end its statement.
void ValidateDeclaration(const TableDeclaration& declaration, const std::string& table);

// The primary index of a table, or nullptr.
const IndexSpec* PrimaryIndex(const TableSpec& table);
// True when the field is the single INTEGER key column: the rowid itself.
bool IsRowidAlias(const TableSpec& table, const FieldSpec& field);

}  // namespace dbupdate::dao
