/*
 * Counts folded table and stored-index names on the first question and answers later ones from
 * that map, kept in step by reported additions.
 */
#include "dao/catalog/taken_names.h"

#include "common/text.h"
#include "dao/catalog/catalog.h"

namespace dbupdate::dao {
const std::string* StoredIndexName(const IndexSpec& index) {
  if (index.primary || index.virtual_only || index.from_constraint) return nullptr;
  return index.physical_name.empty() ? &index.name : &index.physical_name;
}

bool TakenNames::Taken(const std::vector<std::shared_ptr<TableState>>& tables,
                       std::string_view name) {
  if (!model_built_) {
    model_.clear();
    // Set before the loop, because Add ignores names while the flag is false; set after it, the
    // map would stay empty.
    model_built_ = true;
    for (const auto& table : tables) AddTable(table->spec);
  }
  return model_.count(FoldedCase(name)) != 0;
}

void TakenNames::AddTable(const TableSpec& table) {
  Add(table.name);
  for (const auto& index : table.indexes) AddIndex(index);
}

void TakenNames::AddIndex(const IndexSpec& index) {
  if (const std::string* name = StoredIndexName(index)) Add(*name);
}

void TakenNames::Add(std::string_view name) {
  if (model_built_) ++model_[FoldedCase(name)];
}

}  // namespace dbupdate::dao
