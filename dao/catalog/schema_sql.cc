/*
 * Turns table, index and relation definitions into the SQL that declares them, and checks texts
 * that are to be pasted into such SQL. CreateTableSql is the main path: each field goes through
 * WrittenField, then KeyDeclaredType, then ColumnSql, with generated columns and inline UNIQUE
 * constraints woven in before the table's own constraints. The Validate functions put a text into
 * a small probe statement, parse it and throw unless it fills exactly the place meant for it. The
 * builders do not call them, so validation has to come first. No state is kept between calls.
 */
#include "dao/catalog/schema_sql.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "dao/catalog/schema_reader.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"
#include "dao/sql/sql_ast.h"
#include "dao/sql/type_text.h"
#include "dao/storage/connection.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

std::string DeclaredOf(const FieldSpec& field, bool alias) {
  // A recorded declared type wins even when it is empty, which ColumnSql then writes as a column
  // without a type; only a missing one is derived from the field's type.
  if (field.declared_type) return *field.declared_type;
  return DeclaredType(field.type, field.size, alias || (field.attributes & dbAutoIncrField));
}

// SQLite makes the sole INTEGER key column of a rowid table the rowid: the
// declared type of a sole key says whether the field is auto-increment.
std::optional<std::string> KeyDeclaredType(const FieldSpec& field, bool sole_key) {
  if (!field.declared_type || !sole_key || field.type != dbLong) return field.declared_type;
  const bool numbered = (field.attributes & dbAutoIncrField) != 0;
  // The text stays where it already agrees with the attribute. A sole key declared INTEGER without
  // dbAutoIncrField becomes INT, which SQLite does not take as the rowid; with the attribute it
  // stays INTEGER.
  if (numbered == (sql::StandardType(*field.declared_type) == "INTEGER")) {
    return field.declared_type;
  }
  return std::string(numbered ? "INTEGER" : "INT");
}

// The generated columns that follow the field; with no field, those that
// come first, and those whose field has gone come last.
void AddGenerated(const TableSpec& table, const std::string* field,
                  const std::function<void(const std::string&)>& add) {
  for (const auto& generated : table.generated_columns) {
    const bool placed = std::any_of(table.fields.begin(), table.fields.end(),
                                    [&](const FieldSpec& f) { return f.name == generated.after; });
    // With fields a and b, a column placed after a is added on the call for a, and one with an
    // empty after on the call without a field. One placed after a missing x matches neither call
    // and is left to CreateTableSql.
    const bool here = field ? placed && generated.after == *field : generated.after.empty() == true;
    if (here) add(generated.definition);
  }
}

std::string ColumnList(const std::vector<IndexFieldSpec>& fields) {
  std::string out;
  for (const auto& field : fields) {
    if (!out.empty()) out += ", ";
    // For an expression term the name holds the expression's text, and quoting it would turn it
    // into a column name.
    out += field.expression ? field.name : QuoteIdentifier(field.name);
    if (!field.collate.empty()) out += " COLLATE " + QuoteIdentifier(field.collate);
    if (field.descending) out += " DESC";
  }
  return out;
}

// A UNIQUE constraint as its table declares it: "[CONSTRAINT name] UNIQUE"
// at its column, with its columns among the table's constraints.
std::string UniqueSql(const IndexSpec& index) {
  std::string sql =
      index.constraint_named ? "CONSTRAINT " + QuoteIdentifier(index.name) + " UNIQUE" : "UNIQUE";
  // The inline form needs no column list because it stands directly behind its column.
  return index.constraint_inline ? sql : sql + " (" + ColumnList(index.fields) + ")";
}

std::string InlineUniques(const TableSpec& table, const std::string& field) {
  std::string sql;
  for (const auto& index : table.indexes) {
    if (index.from_constraint && index.constraint_inline && index.fields.size() == 1 &&
        index.fields[0].name == field) {
      sql += " " + UniqueSql(index);
    }
  }
  return sql;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += QuoteIdentifier(name);
  }
  return out;
}

}  // namespace

// A STRICT table accepts only SQLite's standard type names, so a missing or other declared type is
// replaced by one picked from the field's type. The change is made in a copy and the table's model
// keeps its own text.
FieldSpec WrittenField(const TableSpec& table, const FieldSpec& field) {
  if (!table.strict) return field;
  FieldSpec written = field;
  if (field.declared_type && !sql::StandardType(*field.declared_type).empty()) return written;
  switch (field.type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbBigInt:
      // INTEGER is kept for auto-increment fields, since a sole INTEGER key would otherwise become
      // the rowid.
      written.declared_type =
          field.type == dbLong && (field.attributes & dbAutoIncrField) ? "INTEGER" : "INT";
      break;
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDecimal:
      written.declared_type = "REAL";
      break;
    case dbBinary:
    case dbLongBinary:
      written.declared_type = "BLOB";
      break;
    default:
      written.declared_type = "TEXT";
  }
  return written;
}

// The result points into table.indexes, so it is valid only while that vector is unchanged; it is
// null for a table without a primary key.
const IndexSpec* PrimaryIndex(const TableSpec& table) {
  for (const auto& index : table.indexes) {
    if (index.primary) return &index;
  }
  return nullptr;
}

// Decides from the model and not from the declared type; KeyDeclaredType then brings the written
// type into line. A WITHOUT ROWID table has no rowid to alias, and a key of two or more columns
// never is one.
bool IsRowidAlias(const TableSpec& table, const FieldSpec& field) {
  const IndexSpec* key = PrimaryIndex(table);
  if (table.without_rowid || !key || key->fields.size() != 1 || key->fields[0].name != field.name) {
    return false;
  }
  return field.type == dbLong && (field.attributes & dbAutoIncrField);
}

std::string ColumnSql(const FieldSpec& field, bool in_primary_key, bool autoincrement_key,
                      const std::string& key_name) {
  const std::string type = DeclaredOf(field, autoincrement_key);
  std::string sql = QuoteIdentifier(field.name) + (type.empty() ? "" : " " + type);
  // nulls_kept holds NOT NULL back for a required field, but in_primary_key writes it regardless.
  if ((field.required && !field.nulls_kept) || in_primary_key) sql += " NOT NULL";
  // SQLite allows AUTOINCREMENT only in a column's own PRIMARY KEY clause, so the key is written
  // here and CreateTableSql omits the one at table level.
  if (autoincrement_key) {
    sql += " CONSTRAINT " + QuoteIdentifier(key_name) + " PRIMARY KEY AUTOINCREMENT";
  }
  if (field.default_text) sql += " DEFAULT " + *field.default_text;
  if (!field.collate.empty()) sql += " COLLATE " + QuoteIdentifier(field.collate);
  if (!field.validation_rule.empty()) {
    // The validation text becomes the constraint's name, which SQLite repeats in its message when
    // the check fails.
    if (!field.validation_text.empty()) {
      sql += " CONSTRAINT " + QuoteIdentifier(field.validation_text);
    }
    sql += " CHECK (" + field.validation_rule + ")";
  }
  if (IsTextType(field.type) && !field.allow_zero_length) {
    sql += " CHECK (" + ZeroLengthCheck(field.name) + ")";
  }
  return sql;
}

std::string ForeignKeySql(const RelationSpec& relation) {
  std::vector<std::string> own;
  std::vector<std::string> referenced;
  // Here name is the column in relation.table, the referenced side, and foreign_name the column in
  // the table being declared.
  for (const auto& field : relation.fields) {
    own.push_back(field.foreign_name);
    referenced.push_back(field.name);
  }
  std::string sql = "CONSTRAINT " + QuoteIdentifier(relation.name) + " FOREIGN KEY (" +
                    NameList(own) + ") REFERENCES " + QuoteIdentifier(relation.table) + " (" +
                    NameList(referenced) + ")";
  // The cascade attribute takes precedence over the stored action text. With neither, no clause is
  // written and SQLite applies NO ACTION; deletes below work the same way.
  if (relation.attributes & dbRelationUpdateCascade) {
    sql += " ON UPDATE CASCADE";
  } else if (!relation.on_update.empty()) {
    sql += " ON UPDATE " + relation.on_update;
  }
  if (relation.attributes & dbRelationDeleteCascade) {
    sql += " ON DELETE CASCADE";
  } else if (!relation.on_delete.empty()) {
    sql += " ON DELETE " + relation.on_delete;
  }
  if (relation.deferred) sql += " DEFERRABLE INITIALLY DEFERRED";
  return sql;
}

// The table is created under name, and table.name is not read, so one definition can be built
// under another name.
std::string CreateTableSql(const TableSpec& table, const std::string& name,
                           const std::vector<const RelationSpec*>& relations) {
  const IndexSpec* key = PrimaryIndex(table);
  std::string body;
  auto add = [&](const std::string& part) {
    if (!body.empty()) body += ", ";
    body += part;
  };
  // Set once a column has carried the PRIMARY KEY itself; a second key clause after the columns
  // would be an error.
  bool column_key = false;
  AddGenerated(table, nullptr, add);
  for (const auto& field : table.fields) {
    bool in_key = false;
    if (key) {
      for (const auto& key_field : key->fields) in_key = in_key || key_field.name == field.name;
    }
    const bool alias = in_key && IsRowidAlias(table, field);
    const bool autoincrement_key = table.autoincrement && alias;
    column_key = column_key || autoincrement_key;
    FieldSpec written = WrittenField(table, field);
    // Runs after WrittenField so that it sees the type a STRICT table will really get. Both of its
    // answers, INT and INTEGER, are valid there.
    written.declared_type =
        KeyDeclaredType(written, in_key && !table.without_rowid && key->fields.size() == 1);
    // SQLite lets some keys of rowid tables hold NULL. To keep such a key as it was, both sources
    // of NOT NULL in ColumnSql must be off: the required flag and the key argument.
    if (in_key && field.key_without_not_null) written.required = false;
    add(ColumnSql(written, in_key && !field.key_without_not_null, autoincrement_key,
                  key ? key->name : "") +
        InlineUniques(table, field.name));
    AddGenerated(table, &field.name, add);
  }
  // Columns whose preceding field is gone are added now, because SQLite's grammar allows no column
  // definition after the first table constraint.
  for (const auto& generated : table.generated_columns) {
    if (std::none_of(table.fields.begin(), table.fields.end(),
                     [&](const FieldSpec& f) { return f.name == generated.after; }) &&
        !generated.after.empty()) {
      add(generated.definition);
    }
  }
  if (key && !column_key) {
    add("CONSTRAINT " + QuoteIdentifier(key->name) + " PRIMARY KEY (" + ColumnList(key->fields) +
        ")");
  }
  for (const auto& index : table.indexes) {
    if (index.from_constraint && !index.constraint_inline) add(UniqueSql(index));
  }
  for (const auto& check : table.table_checks) add(check);
  for (const auto* relation : relations) add(ForeignKeySql(*relation));
  std::string sql = "CREATE TABLE " + QuoteIdentifier(name) + " (" + body + ")";
  // A table without a key cannot be WITHOUT ROWID: it becomes one with its key.
  const bool without_rowid = table.without_rowid && key;
  if (without_rowid) sql += " WITHOUT ROWID";
  // Table options are separated by commas: with both set the statement ends in "WITHOUT ROWID,
  // STRICT".
  if (table.strict) sql += without_rowid ? ", STRICT" : " STRICT";
  return sql;
}

// Index names are shared by a whole SQLite database, not held per table, so an index may be stored
// under a physical name that differs from its name in the model; that one wins when present.
std::string CreateIndexSql(const std::string& table, const IndexSpec& index) {
  std::string sql =
      std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
      QuoteIdentifier(index.physical_name.empty() ? index.name : index.physical_name) + " ON " +
      QuoteIdentifier(table) + " (" + ColumnList(index.fields) + ")";
  if (const std::string condition = IndexCondition(index); !condition.empty()) {
    sql += " WHERE " + condition;
  }
  return sql;
}

std::string IndexCondition(const IndexSpec& index) {
  if (!index.ignore_nulls) return index.where;
  const std::string nulls = IgnoreNullsCondition(index.fields);
  // The parentheses keep a condition such as "a = 1 OR b = 2" whole; without them AND would bind
  // to its last part only.
  return index.where.empty() ? nulls : "(" + index.where + ") AND " + nulls;
}

// Numbers a row after it is inserted, and only if the column was left NULL, so a given value
// stays. With 3 and 7 in the table the next number is 8; in an empty one max gives NULL, coalesce
// makes it 0 and the first number is 1. If the row with the highest number is deleted, that number
// is given out again.
std::string AutoNumberTriggerSql(const TableSpec& table, const FieldSpec& field) {
  const std::string quoted_table = QuoteIdentifier(table.name);
  const std::string column = QuoteIdentifier(field.name);
  std::string row = "rowid = NEW.rowid";
  // Without a rowid the new row is found by its whole key, for example "a" = NEW."a" AND "b" =
  // NEW."b".
  if (table.without_rowid) {
    row.clear();
    if (const IndexSpec* key = PrimaryIndex(table)) {
      for (const auto& key_field : key->fields) {
        if (!row.empty()) row += " AND ";
        row += QuoteIdentifier(key_field.name) + " = NEW." + QuoteIdentifier(key_field.name);
      }
    }
  }
  return "CREATE TRIGGER " +
         QuoteIdentifier(std::string(kOwnTriggerPrefix) + "AutoNumber:" + table.name + ":" +
                         field.name) +
         " AFTER INSERT ON " + quoted_table + " FOR EACH ROW WHEN NEW." + column +
         " IS NULL BEGIN UPDATE " + quoted_table + " SET " + column + " = (SELECT coalesce(max(" +
         column + "), 0) + 1 FROM " + quoted_table + ") WHERE " + row + "; END";
}

// A trigger tests only rows being written, so unlike NOT NULL it can be put on a table that
// already holds NULLs. The update form names its column, which lets such a row still be changed in
// its other fields.
std::string RequiredTriggerSql(const TableSpec& table, const FieldSpec& field, bool update) {
  const std::string event = update ? "Update" : "Insert";
  const std::string message =
      "Field '" + table.name + "." + field.name +
      "' cannot contain a Null value because the Required property for this field is set to True.";
  return "CREATE TRIGGER " +
         QuoteIdentifier(std::string(kOwnTriggerPrefix) + "Required" + event + ":" + table.name +
                         ":" + field.name) +
         " BEFORE " + (update ? "UPDATE OF " + QuoteIdentifier(field.name) : "INSERT") + " ON " +
         QuoteIdentifier(table.name) + " FOR EACH ROW WHEN NEW." + QuoteIdentifier(field.name) +
         " IS NULL BEGIN SELECT RAISE(ABORT, " + QuoteLiteral(message) + "); END";
}

// The text must come back from the parser unchanged as the sole default or check of the sole
// column. The default "1, d" yields two columns, "1 NOT NULL" comes back as "1", and the rule "a >
// 0) CHECK (b > 0" yields two checks; all are refused. A parser error is turned into the same
// error, which names the field.
void ValidateExpression(const std::string& text, bool is_default, const std::string& field) {
  const std::string probe = is_default ? "CREATE TABLE t (c DEFAULT " + text + ")"
                                       : "CREATE TABLE t (c CHECK (" + text + "))";
  bool exact = false;
  try {
    const sql::CreateTable parsed = sql::ParseCreateTable(probe);
    if (parsed.columns.size() == 1 && parsed.constraints.empty()) {
      const auto& column = parsed.columns[0];
      exact = is_default ? column.default_text == text
                         : column.checks.size() == 1 && column.checks[0].expression == text;
    }
  } catch (const Error&) {
    exact = false;
  }
  if (!exact) {
    throw Error(kErrExpressionSyntax,
                std::string("Syntax error in ") +
                    (is_default ? "default value" : "validation rule") + " '" + text +
                    "' of field '" + field + "'.",
                kErrorSource);
  }
}

void ValidateTypeName(const std::string& text, const std::string& field) {
  bool exact = false;
  try {
    const sql::CreateTable parsed = sql::ParseCreateTable("CREATE TABLE t (c " + text + ")");
    // "TEXT NOT NULL" parses, but its type comes back as "TEXT" only, so the comparison refuses
    // it.
    exact = parsed.columns.size() == 1 && parsed.constraints.empty() &&
            parsed.columns[0].type_text == text;
  } catch (const Error&) {
    exact = false;
  }
  if (!exact) {
    throw Error(kErrInvalidFieldType,
                "Invalid field data type '" + text + "' of field '" + field + "'.", kErrorSource);
  }
}

void ValidateIndexTexts(const IndexSpec& index) {
  const auto refuse = [&](const std::string& text) {
    throw Error(kErrExpressionSyntax,
                "Syntax error in expression '" + text + "' of index '" + index.name + "'.",
                kErrorSource);
  };
  const auto parse = [&](const std::string& probe) -> std::optional<sql::CreateIndex> {
    try {
      return sql::ParseCreateIndex(probe);
    } catch (const Error&) {
      return std::nullopt;
    }
  };
  for (const auto& field : index.fields) {
    // Plain columns need no probe because ColumnList quotes them.
    if (!field.expression) continue;
    const auto parsed = parse("CREATE INDEX i ON t (" + field.name + ")");
    // Collation and direction have members of their own in the field, so a term like "lower(a)
    // DESC" is refused, as is "a, b", which gives two columns. refuse throws, so a failed parse is
    // not used further.
    if (!parsed || parsed->columns.size() != 1 || parsed->where ||
        parsed->columns[0].expression != field.name || !parsed->columns[0].collate.empty() ||
        parsed->columns[0].descending) {
      refuse(field.name);
    }
  }
  if (index.where.empty()) return;
  const auto parsed = parse("CREATE INDEX i ON t (c) WHERE " + index.where);
  if (!parsed || parsed->where != index.where) refuse(index.where);
}

// The members are filled by position, so their order here must follow TableDeclaration; swapped
// flags could still compile.
TableDeclaration DeclarationOf(const TableSpec& table) {
  return {table.strict, table.without_rowid, table.autoincrement, table.table_checks,
          table.generated_columns};
}

// The counterpart of DeclarationOf: it overwrites these five members and leaves fields and indexes
// alone. A member added to one belongs in the other, or it is lost on the way.
void Declare(TableSpec& table, const TableDeclaration& declaration) {
  table.strict = declaration.strict;
  table.without_rowid = declaration.without_rowid;
  table.autoincrement = declaration.autoincrement;
  table.table_checks = declaration.checks;
  table.generated_columns = declaration.generated;
}

void ValidateDeclaration(const TableDeclaration& declaration, const std::string& table) {
  const auto parsed = [](const std::string& body) -> std::optional<sql::CreateTable> {
    try {
      return sql::ParseCreateTable("CREATE TABLE t (" + body + ")");
    } catch (const Error&) {
      return std::nullopt;
    }
  };
  const auto refuse = [&](const std::string& text) {
    throw Error(kErrExpressionSyntax, "Syntax error in '" + text + "' of table '" + table + "'.",
                kErrorSource);
  };
  for (const auto& check : declaration.checks) {
    // CREATE TABLE needs at least one column, so c stands in for the table's own; the check must
    // then be the one constraint after it.
    const auto statement = parsed("c, " + check);
    if (!statement || statement->columns.size() != 1 || statement->constraints.size() != 1 ||
        statement->constraints[0].kind != sql::TableConstraint::Kind::kCheck) {
      refuse(check);
    }
  }
  for (const auto& generated : declaration.generated) {
    // A definition is a complete column and so forms the whole body; an ordinary column is refused
    // because it is not generated.
    const auto statement = parsed(generated.definition);
    if (!statement || statement->columns.size() != 1 || !statement->constraints.empty() ||
        !statement->columns[0].generated) {
      refuse(generated.definition);
    }
  }
}

}  // namespace dbupdate::dao
