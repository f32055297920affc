/*
 * Turns what the model stores into the readings that both output forms print: type numbers into
 * names, and kept SQL text into its parts. Generated columns go through the SQL parser and virtual
 * tables through the tokenizer. An Error from either is caught here, so one odd definition does
 * not stop the rest of the output.
 */
#include "cli/inspect_schema.h"

#include "dao/sql/sql_ast.h"
#include "dao/sql/sql_tokenizer.h"
#include "dbupdate/error.h"

namespace dbupdate::cli {

const char* TypeName(int16_t type) {
  switch (type) {
    case dao::dbBoolean:
      return "Boolean";
    case dao::dbByte:
      return "Byte";
    case dao::dbInteger:
      return "Integer";
    case dao::dbLong:
      return "Long";
    case dao::dbCurrency:
      return "Currency";
    case dao::dbSingle:
      return "Single";
    case dao::dbDouble:
      return "Double";
    case dao::dbDate:
      return "Date";
    case dao::dbBinary:
      return "Binary";
    case dao::dbText:
      return "Text";
    case dao::dbLongBinary:
      return "LongBinary";
    case dao::dbMemo:
      return "Memo";
    case dao::dbGUID:
      return "GUID";
    case dao::dbBigInt:
      return "BigInt";
    case dao::dbDecimal:
      return "Decimal";
    default:
      return "";
  }
}

std::vector<GeneratedField> GeneratedFields(const dao::TableDeclaration& declaration) {
  std::vector<GeneratedField> fields;
  for (const auto& generated : declaration.generated) {
    GeneratedField field;
    // Set before the parse, so the position is known even when the definition cannot be read.
    field.after = generated.after;
    try {
      // The parser reads whole statements, so the definition is wrapped as the only column of a
      // throwaway table t, and that column is then read back.
      const auto parsed =
          dao::sql::ParseCreateTable("CREATE TABLE t (" + generated.definition + ")");
      const auto& column = parsed.columns.at(0);
      field.name = column.name;
      field.declared_type = column.type_text;
      field.collate = column.collate;
      field.expression = column.generated.value_or("");
      field.stored = column.generated_stored;
    } catch (const Error&) {
      field.name = generated.definition;  // what the table keeps, shown as it is
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

bool IsExpression(dao::TableDef& table, dao::Field& index_field) {
  for (const auto& field : table.Fields().Members()) {
    // One match by name settles it; the loop has to run through all the fields before the answer
    // can be true.
    if (field->Name() == index_field.Name()) return false;
  }
  return true;
}

std::string ModuleOf(const dao::StoredStatement& virtual_table) {
  try {
    const auto tokens = dao::sql::Tokenize(virtual_table.sql);
    // The bound keeps tokens[i + 1] valid and, written as a sum, does not wrap round when there
    // are no tokens. The first USING decides: "USING fts5(body)" gives fts5.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (dao::sql::IsKeyword(tokens[i], "USING")) return dao::sql::Unquote(tokens[i + 1]);
    }
  } catch (const Error&) {
  }
  return "";
}

}  // namespace dbupdate::cli
