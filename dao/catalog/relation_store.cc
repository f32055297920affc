/*
 * Keeps in the system table what a foreign key cannot say about a relation, and puts it back when
 * the schema is read. Saving writes one row per setting under the relation's name: the attributes
 * alone for an enforced relation, and also its tables and numbered field pairs for one that is
 * not. Merging gathers those rows by relation, adds the extra bits to relations that came from
 * foreign keys, and appends the remaining ones that are complete.
 */
#include "dao/catalog/relation_store.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <string>

#include "dao/model/objects.h"

namespace dbupdate::dao {

namespace {

constexpr const char* kTable = "Table";
constexpr const char* kForeignTable = "ForeignTable";
constexpr const char* kAttributes = "Attributes";
constexpr const char* kField = "Field:";
constexpr const char* kForeignName = "ForeignName:";

// Field settings are numbered with four digits so that key order is field order.
std::string Numbered(const char* setting, size_t position) {
  // Position 7 gives 0007, so the setting Field: becomes Field:0007 and sorts before Field:0010.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04zu", position);
  return std::string(setting) + digits;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool IsStoredRelation(const RelationSpec& relation) {
  return (relation.attributes & dbRelationDontEnforce) != 0;
}

void EraseRelationSettings(Connection& connection, const std::string& name) {
  SystemTable(connection).EraseObject(kRelationKind, name);
}

bool SaveRelationSettings(Connection& connection, const RelationSpec& relation) {
  // Old settings go first, even when nothing new is written. Otherwise a relation saved with fewer
  // fields would keep the surplus numbered rows of its former self.
  EraseRelationSettings(connection, relation.name);
  const bool stored = IsStoredRelation(relation);
  // An enforced relation whose attributes are, say, 4096 or 257 (1 + 256) is fully told by its
  // foreign key and leaves no row.
  if (!stored && (relation.attributes & ~kNativeRelationBits) == 0) return false;
  SystemTable system(connection);
  system.Set(kRelationKind, relation.name, kAttributes, std::to_string(relation.attributes));
  if (!stored) return true;
  system.Set(kRelationKind, relation.name, kTable, relation.table);
  system.Set(kRelationKind, relation.name, kForeignTable, relation.foreign_table);
  for (size_t i = 0; i < relation.fields.size(); ++i) {
    system.Set(kRelationKind, relation.name, Numbered(kField, i), relation.fields[i].name);
    system.Set(kRelationKind, relation.name, Numbered(kForeignName, i),
               relation.fields[i].foreign_name);
  }
  return true;
}

void MergeStoredRelations(const std::vector<SystemEntry>& entries,
                          const std::vector<TableSpec>& tables,
                          std::vector<RelationSpec>& relations, int64_t& next_uid) {
  auto has_table = [&](const std::string& name) {
    for (const auto& table : tables) {
      if (table.name == name) return true;
    }
    return false;
  };
  std::map<std::string, RelationSpec> stored;
  for (const auto& entry : entries) {
    RelationSpec& relation = stored[entry.object];
    relation.name = entry.object;
    if (entry.name == kAttributes) {
      // Text that is no number leaves the attributes at their initial value.
      std::from_chars(entry.value.data(), entry.value.data() + entry.value.size(),
                      relation.attributes);
    } else if (entry.name == kTable) {
      relation.table = entry.value;
    } else if (entry.name == kForeignTable) {
      relation.foreign_table = entry.value;
    } else {
      const bool primary_side = StartsWith(entry.name, kField);
      if (!primary_side && !StartsWith(entry.name, kForeignName)) continue;
      const std::string digits = entry.name.substr(entry.name.find(':') + 1);
      size_t position = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), position);
      // The bound keeps a stray large number in the table from growing the field list without
      // limit.
      if (position >= 1000) continue;
      if (relation.fields.size() <= position) relation.fields.resize(position + 1);
      (primary_side ? relation.fields[position].name : relation.fields[position].foreign_name) =
          entry.value;
    }
  }
  for (auto& relation : relations) {
    auto it = stored.find(relation.name);
    if (it == stored.end()) continue;
    // The foreign key decides the native bits and that the relation is enforced, so a stored row
    // can change neither. The entry is then erased, or the loop below could append the relation a
    // second time.
    relation.attributes |= it->second.attributes & ~kNativeRelationBits & ~dbRelationDontEnforce;
    stored.erase(it);
  }
  for (auto& [name, relation] : stored) {
    // Leftover attributes of an enforced relation whose key is gone lack the not-enforced bit and
    // end here, as does a relation whose table was dropped.
    if (!IsStoredRelation(relation) || !has_table(relation.table) ||
        !has_table(relation.foreign_table) || relation.fields.empty()) {
      continue;
    }
    relation.uid = next_uid++;
    relations.push_back(std::move(relation));
  }
}

}  // namespace dbupdate::dao
