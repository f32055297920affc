// The convergence property over small schema pairs made at random from a
// fixed list of seeds: a reference, a target derived from it by a few
// changes, and a few rows in the target. Every pair is deterministic, so a
// failure names its seed and prints both schemas; shrunk, it becomes a case
// of the hand-made table beside this file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "dao/storage/connection.h"
#include "tests/support/convergence_check.h"

namespace dbupdate::engine {
namespace {

using dao::QuoteIdentifier;

// A small generator of its own, so that every platform makes the same pairs.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Below(uint32_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ % n);
  }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(static_cast<uint32_t>(items.size()))];
  }

 private:
  uint64_t state_;
};

const std::vector<std::string> kTableNames = {"Items", "order lines", "select", "Ñandú"};
// Fields keep this order in every table, so that index fields come in one order.
const std::vector<std::string> kFieldNames = {"Id", "Qty", "from x", "Quo\"te", "Año", "Note"};
const std::vector<std::string> kTypes = {"INT",  "BIGINT",      "SMALLINT",   "DOUBLE",
                                         "TEXT", "VARCHAR(20)", "VARCHAR(30)"};

struct FieldDef {
  int name;  // in kFieldNames
  std::string type;
  bool not_null = false;
  int default_kind = 0;  // 0 none, else a default of that kind
  int check_kind = 0;    // 0 none, else a rule of that kind (1 and 3 named)
};

struct IndexDef {
  std::string name;
  std::vector<int> fields;  // kFieldNames indexes, ascending
  std::vector<bool> descending;
  bool unique = false;
  bool partial = false;
};

struct TableDef {
  int name;  // in kTableNames
  bool lower_case = false;
  std::vector<FieldDef> fields;
  std::vector<int> key;  // kFieldNames indexes, ascending; empty: no key
  bool named_key = true;
  bool without_rowid = false;
  std::vector<IndexDef> indexes;
};

struct RelationDef {
  std::string name;
  int primary_table;
  int foreign_table;
  int foreign_field;
  int cascade = 0;  // 0 none, 1 on delete, 2 on update and delete
};

struct Schema {
  std::vector<TableDef> tables;
  std::vector<RelationDef> relations;
};

TableDef* FindTable(Schema& schema, int name) {
  for (auto& table : schema.tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

const FieldDef* FindField(const TableDef& table, int name) {
  for (const auto& field : table.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

void SortFields(TableDef& table) {
  std::sort(table.fields.begin(), table.fields.end(),
            [](const FieldDef& a, const FieldDef& b) { return a.name < b.name; });
}

std::vector<int> SomeFields(Random& random, const TableDef& table, size_t most) {
  std::vector<int> names;
  for (const auto& field : table.fields) {
    if (names.size() < most && random.Chance(45)) names.push_back(field.name);
  }
  if (names.empty()) names.push_back(random.Pick(table.fields).name);
  return names;
}

FieldDef MakeField(Random& random, int name) {
  FieldDef field;
  field.name = name;
  field.type = random.Pick(kTypes);
  field.not_null = random.Chance(20);
  field.default_kind = random.Chance(30) ? 1 + static_cast<int>(random.Below(2)) : 0;
  field.check_kind = random.Chance(25) ? 1 + static_cast<int>(random.Below(3)) : 0;
  return field;
}

IndexDef MakeIndex(Random& random, const TableDef& table, int number) {
  IndexDef index;
  index.name = "I" + std::to_string(table.name) + "_" + std::to_string(number);
  index.fields = SomeFields(random, table, 2);
  for (size_t i = 0; i < index.fields.size(); ++i) index.descending.push_back(random.Chance(25));
  index.unique = random.Chance(40);
  index.partial = random.Chance(25);
  return index;
}

// Key fields are written NOT NULL on both sides, as the layer writes them.
void MakeKey(Random& random, TableDef& table) {
  table.key = random.Chance(70) ? SomeFields(random, table, 2) : std::vector<int>{};
  table.named_key = random.Chance(70);
  table.without_rowid = !table.key.empty() && random.Chance(20);
}

TableDef MakeTable(Random& random, int name) {
  TableDef table;
  table.name = name;
  for (int field = 0; field < static_cast<int>(kFieldNames.size()); ++field) {
    if (field == 0 || random.Chance(45)) table.fields.push_back(MakeField(random, field));
  }
  MakeKey(random, table);
  const int indexes = static_cast<int>(random.Below(3));
  for (int i = 0; i < indexes; ++i) table.indexes.push_back(MakeIndex(random, table, i));
  return table;
}

// Relations go from a table to another whose key is one field. A relation
// is named after its tables and field: the passes tell relations apart by
// name, attributes and primary fields only, so one name never stands for two
// relations between other fields.
void MakeRelations(Random& random, Schema& schema) {
  schema.relations.clear();
  for (const auto& primary : schema.tables) {
    if (primary.key.size() != 1) continue;
    for (const auto& foreign : schema.tables) {
      if (&foreign == &primary || !random.Chance(40)) continue;
      const int field = random.Pick(foreign.fields).name;
      schema.relations.push_back({"R" + std::to_string(primary.name) +
                                      std::to_string(foreign.name) + std::to_string(field),
                                  primary.name, foreign.name, field,
                                  static_cast<int>(random.Below(3))});
    }
  }
}

// Drops what refers to fields or tables that are gone, and what no longer
// fits; a relation's two fields get one type, as the database requires.
void Tidy(Schema& schema) {
  for (auto& table : schema.tables) {
    SortFields(table);
    std::erase_if(table.key, [&](int name) { return FindField(table, name) == nullptr; });
    if (table.key.empty()) table.without_rowid = false;
    std::erase_if(table.indexes, [&](const IndexDef& index) {
      return std::any_of(index.fields.begin(), index.fields.end(),
                         [&](int name) { return FindField(table, name) == nullptr; });
    });
  }
  std::erase_if(schema.relations, [&](const RelationDef& relation) {
    TableDef* primary = FindTable(schema, relation.primary_table);
    TableDef* foreign = FindTable(schema, relation.foreign_table);
    return primary == nullptr || foreign == nullptr || primary->key.size() != 1 ||
           FindField(*foreign, relation.foreign_field) == nullptr;
  });
  // Relations may chain (a key that refers to another table's key): spread
  // the types until they settle.
  for (size_t round = 0; round <= schema.relations.size(); ++round) {
    for (const auto& relation : schema.relations) {
      TableDef& primary = *FindTable(schema, relation.primary_table);
      TableDef& foreign = *FindTable(schema, relation.foreign_table);
      for (auto& field : foreign.fields) {
        if (field.name == relation.foreign_field)
          field.type = FindField(primary, primary.key[0])->type;
      }
    }
  }
}

Schema MakeReference(Random& random) {
  Schema schema;
  for (int name = 0; name < static_cast<int>(kTableNames.size()); ++name) {
    if (random.Chance(60)) schema.tables.push_back(MakeTable(random, name));
  }
  if (schema.tables.empty()) schema.tables.push_back(MakeTable(random, 0));
  MakeRelations(random, schema);
  Tidy(schema);
  return schema;
}

// One change of the kinds the engine brings back into line.
void Mutate(Random& random, Schema& schema) {
  TableDef& table = schema.tables[random.Below(static_cast<uint32_t>(schema.tables.size()))];
  FieldDef& field = table.fields[random.Below(static_cast<uint32_t>(table.fields.size()))];
  switch (random.Below(14)) {
    case 0: {
      const int name = static_cast<int>(random.Below(static_cast<uint32_t>(kTableNames.size())));
      if (FindTable(schema, name) != nullptr) {
        if (schema.tables.size() > 1) {
          std::erase_if(schema.tables, [&](const TableDef& t) { return t.name == name; });
        }
      } else {
        schema.tables.push_back(MakeTable(random, name));
      }
      return;
    }
    case 1: {
      const int name = static_cast<int>(random.Below(static_cast<uint32_t>(kFieldNames.size())));
      if (FindField(table, name) == nullptr) {
        table.fields.push_back(MakeField(random, name));
      } else if (table.fields.size() > 1) {
        std::erase_if(table.fields, [&](const FieldDef& f) { return f.name == name; });
      }
      return;
    }
    case 2:
      field.type = random.Pick(kTypes);
      return;
    case 3:
      field.not_null = !field.not_null;
      return;
    case 4:
      field.default_kind = static_cast<int>(random.Below(3));
      return;
    case 5:
      field.check_kind = static_cast<int>(random.Below(4));
      return;
    case 6:
      MakeKey(random, table);
      return;
    case 7:
      table.indexes.push_back(MakeIndex(random, table, static_cast<int>(table.indexes.size()) + 2));
      return;
    case 8:
      if (!table.indexes.empty()) table.indexes.pop_back();
      return;
    case 9:
      if (!table.indexes.empty()) {
        IndexDef& index = table.indexes.front();
        index.unique = !index.unique;
        index.partial = random.Chance(50);
      }
      return;
    case 10:
      if (!table.indexes.empty()) {
        IndexDef& index = table.indexes.front();
        const int more = random.Pick(table.fields).name;
        if (std::find(index.fields.begin(), index.fields.end(), more) == index.fields.end()) {
          index.fields.push_back(more);
          index.descending.push_back(false);
          std::vector<std::pair<int, bool>> pairs;
          for (size_t i = 0; i < index.fields.size(); ++i) {
            pairs.emplace_back(index.fields[i], index.descending[i]);
          }
          std::sort(pairs.begin(), pairs.end());
          for (size_t i = 0; i < pairs.size(); ++i) {
            index.fields[i] = pairs[i].first;
            index.descending[i] = pairs[i].second;
          }
        }
      }
      return;
    case 11:
      MakeRelations(random, schema);
      return;
    case 12:
      if (!schema.relations.empty())
        schema.relations.front().cascade = 2 - schema.relations.front().cascade;
      return;
    default:
      table.lower_case = true;
      return;
  }
}

std::string TableName(const TableDef& table) {
  std::string name = kTableNames[table.name];
  if (table.lower_case) {
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return name;
}

std::string FieldSql(const FieldDef& field, bool in_key) {
  const std::string name = QuoteIdentifier(kFieldNames[field.name]);
  const bool text = field.type.find("CHAR") != std::string::npos || field.type == "TEXT";
  std::string sql = name + " " + field.type;
  if (field.not_null || in_key) sql += " NOT NULL";
  if (field.default_kind == 1) sql += text ? " DEFAULT 'x'" : " DEFAULT 0";
  if (field.default_kind == 2) sql += text ? " DEFAULT 'y'" : " DEFAULT 1";
  if (field.check_kind == 1) sql += " CONSTRAINT \"not zz\" CHECK (" + name + " <> 'zz')";
  if (field.check_kind == 2) sql += " CHECK (" + name + " <> 'yy')";
  if (field.check_kind == 3) sql += " CONSTRAINT \"rule 3\" CHECK (" + name + " <> 'zz')";
  return sql;
}

std::string FieldList(const std::vector<int>& fields, const std::vector<bool>& descending = {}) {
  std::string sql;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuoteIdentifier(kFieldNames[fields[i]]);
    if (i < descending.size() && descending[i]) sql += " DESC";
  }
  return sql;
}

std::string SchemaSql(const Schema& schema) {
  std::string sql;
  for (const auto& table : schema.tables) {
    sql += "CREATE TABLE " + QuoteIdentifier(TableName(table)) + " (";
    for (size_t i = 0; i < table.fields.size(); ++i) {
      if (i > 0) sql += ", ";
      const bool in_key =
          std::find(table.key.begin(), table.key.end(), table.fields[i].name) != table.key.end();
      sql += FieldSql(table.fields[i], in_key);
    }
    if (!table.key.empty()) {
      sql += std::string(", ") + (table.named_key ? "CONSTRAINT \"PrimaryKey\" " : "") +
             "PRIMARY KEY (" + FieldList(table.key) + ")";
    }
    for (const auto& relation : schema.relations) {
      if (relation.foreign_table != table.name) continue;
      const TableDef& primary = *FindTable(const_cast<Schema&>(schema), relation.primary_table);
      sql += ", CONSTRAINT " + QuoteIdentifier(relation.name) + " FOREIGN KEY (" +
             FieldList({relation.foreign_field}) + ") REFERENCES " +
             QuoteIdentifier(TableName(primary)) + " (" + FieldList(primary.key) + ")";
      if (relation.cascade >= 1) sql += " ON DELETE CASCADE";
      if (relation.cascade == 2) sql += " ON UPDATE CASCADE";
    }
    sql += table.without_rowid ? ") WITHOUT ROWID;\n" : ");\n";
    for (const auto& index : table.indexes) {
      sql += std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
             QuoteIdentifier(index.name) + " ON " + QuoteIdentifier(TableName(table)) + " (" +
             FieldList(index.fields, index.descending) + ")";
      if (index.partial) {
        sql += " WHERE ";
        for (size_t i = 0; i < index.fields.size(); ++i) {
          if (i > 0) sql += " AND ";
          sql += QuoteIdentifier(kFieldNames[index.fields[i]]) + " IS NOT NULL";
        }
      }
      sql += ";\n";
    }
  }
  return sql;
}

// True for a field on either side of one of the schema's relations.
bool InRelation(const Schema& schema, const TableDef& table, int field) {
  return std::any_of(schema.relations.begin(), schema.relations.end(), [&](const RelationDef& r) {
    return (r.foreign_table == table.name && r.foreign_field == field) ||
           (r.primary_table == table.name && table.key.size() == 1 && table.key[0] == field);
  });
}

// Rows of distinct values, each a number or a text of digits, so that every
// type change converts them and no new key or unique index meets duplicates.
// A field may hold a null where the reference lets it, and a foreign value
// outside the target's relations may miss its primary record.
std::string RowsSql(Random& random, const Schema& target, const Schema& reference) {
  std::string sql;
  for (const auto& table : target.tables) {
    const TableDef* twin = FindTable(const_cast<Schema&>(reference), table.name);
    for (int row = 1; row <= 3; ++row) {
      sql += "INSERT INTO " + QuoteIdentifier(TableName(table)) + " VALUES (";
      for (size_t i = 0; i < table.fields.size(); ++i) {
        const FieldDef& field = table.fields[i];
        const FieldDef* reference_field = twin ? FindField(*twin, field.name) : nullptr;
        const bool in_key =
            std::find(table.key.begin(), table.key.end(), field.name) != table.key.end();
        const bool may_be_null = !field.not_null && !in_key &&
                                 (reference_field == nullptr || !reference_field->not_null);
        const bool may_miss = !InRelation(target, table, field.name);
        if (i > 0) sql += ", ";
        if (may_be_null && random.Chance(15)) {
          sql += "NULL";
        } else {
          const int value = may_miss && random.Chance(10) ? 90 + row : row;
          sql += field.type == "TEXT" || field.type.starts_with("VARCHAR")
                     ? "'" + std::to_string(value) + "'"
                     : std::to_string(value);
        }
      }
      sql += ");\n";
    }
  }
  return sql;
}

class ConvergenceRandomTest : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ConvergenceRandomTest, TargetReadsAsReferenceAndASecondRunChangesNothing) {
  Random random(GetParam());
  const Schema reference = MakeReference(random);
  Schema target = reference;
  const int changes = 1 + static_cast<int>(random.Below(4));
  for (int i = 0; i < changes; ++i) Mutate(random, target);
  Tidy(target);
  // The passes compare a relation by its primary fields only, so a relation
  // whose foreign field must be rebuilt keeps the old field and cannot be
  // brought into line: such a field keeps the reference's definition.
  for (const auto& relation : target.relations) {
    TableDef* twin = FindTable(const_cast<Schema&>(reference), relation.foreign_table);
    const FieldDef* model = twin ? FindField(*twin, relation.foreign_field) : nullptr;
    if (model == nullptr) continue;
    for (auto& field : FindTable(target, relation.foreign_table)->fields) {
      if (field.name == relation.foreign_field) field = *model;
    }
  }
  const std::string reference_sql = SchemaSql(reference);
  const std::string target_sql = SchemaSql(target) + RowsSql(random, target, reference);
  SCOPED_TRACE("reference:\n" + reference_sql + "target:\n" + target_sql);
  testing::EngineFixture fixture;
  fixture.MakeFiles(reference_sql, "PRAGMA foreign_keys = OFF;\n" + target_sql);
  testing::ExpectConvergence(fixture);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConvergenceRandomTest, ::testing::Range<uint64_t>(1, 61));

}  // namespace
}  // namespace dbupdate::engine
