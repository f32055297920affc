// What `inspect` shows of a file, gathered once for its two forms (the
// listing and the JSON document): the model's tables without the shadow
// tables of virtual tables, its relations, views, triggers, virtual tables
// and the header's two numbers, with the readings both forms share.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dao/model/objects.h"

namespace dbupdate::cli {

struct InspectedSchema {
  std::string version;
  int64_t user_version = 0;
  int64_t application_id = 0;
  std::vector<std::shared_ptr<dao::TableDef>> tables;
  std::vector<std::shared_ptr<dao::Relation>> relations;
  std::vector<dao::StoredStatement> views;
  std::vector<dao::StoredStatement> triggers;
  std::vector<dao::StoredStatement> virtual_tables;
};

// A generated column read from the definition the table keeps.
struct GeneratedField {
  std::string name;
  std::string declared_type;  // as written; "" for none
  std::string collate;
  std::string expression;
  bool stored = false;
  std::string after;  // the field it follows; "" when it comes first
};

// "Long", "Memo", ...; "" for a number the model does not know.
const char* TypeName(int16_t type);
std::vector<GeneratedField> GeneratedFields(const dao::TableDeclaration& declaration);
// An index field that names no field of the table is an expression.
bool IsExpression(dao::TableDef& table, dao::Field& index_field);
// The module after USING, as written; "" when none.
std::string ModuleOf(const dao::StoredStatement& virtual_table);

void WriteInspectJson(const InspectedSchema& schema, std::ostream& out);
void WriteInspectListing(const InspectedSchema& schema, std::ostream& out);

}  // namespace dbupdate::cli
