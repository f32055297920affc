/*
 * Turns what ReadSchema finds in the file into the catalogue's own lists of TableState and
 * RelationState, reached through the Catalog it was given. A full load replaces both lists, while
 * the two narrower paths read the whole schema as well but take one table from it. Identity lies
 * in the uids, so a full load draws new ones and a refresh carries the old ones over by name.
 */
#include "dao/catalog/catalog_loader.h"

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_reader.h"
#include "dao/model/objects.h"
#include "dao/storage/system_table.h"

namespace dbupdate::dao {

void CatalogLoader::Load() {
  // The read comes before the lists are cleared, so a failure in it leaves them as they were
  // found.
  SchemaModel model = ReadSchema(catalog_.connection_, catalog_.next_uid_);
  catalog_.names_.Forget();
  catalog_.tables_.clear();
  catalog_.relations_.clear();
  for (auto& table : model.tables) {
    auto state = std::make_shared<TableState>();
    state->spec = std::move(table);
    catalog_.tables_.push_back(std::move(state));
  }
  for (auto& relation : model.relations) {
    auto state = std::make_shared<RelationState>();
    state->spec = std::move(relation);
    catalog_.relations_.push_back(std::move(state));
  }
}

void CatalogLoader::Reload() {
  for (const auto& table : catalog_.tables_) {
    // One pending table keeps every table from being read again.
    if (table->pending) return;
  }
  // Whoever still holds an old state can see by the flag that it left the model.
  for (const auto& table : catalog_.tables_) table->dropped = true;
  for (const auto& relation : catalog_.relations_) relation->dropped = true;
  // The old model goes first (but for what objects still hold), so that a
  // large schema is not held twice while the new one is read.
  catalog_.tables_.clear();
  catalog_.relations_.clear();
  Load();
}

void CatalogLoader::ShowSystemTable() {
  if (catalog_.FindTable(kSystemTable)) return;
  catalog_.names_.Forget();
  // The read numbers from a copy, since what it finds besides this table is thrown away.
  int64_t uid = catalog_.next_uid_;
  SchemaModel model = ReadSchema(catalog_.connection_, uid);
  for (auto& table : model.tables) {
    if (table.name != kSystemTable) continue;
    for (auto& field : table.fields) field.uid = catalog_.next_uid_++;
    for (auto& index : table.indexes) index.uid = catalog_.next_uid_++;
    auto state = std::make_shared<TableState>();
    state->spec = std::move(table);
    catalog_.tables_.push_back(std::move(state));
  }
}

void CatalogLoader::RefreshFromFile(TableState& table) {
  int64_t uid = catalog_.next_uid_;
  SchemaModel model = ReadSchema(catalog_.connection_, uid);
  for (auto& fresh : model.tables) {
    if (fresh.name != table.spec.name) continue;
    for (auto& field : fresh.fields) {
      // The match is by name, so the model's field must bear its new name before this call.
      const FieldSpec* old = FindField(table.spec, field.name);
      field.uid = old ? old->uid : catalog_.next_uid_++;
      if (!old) continue;
      // What the system table says under the field's old name comes along.
      if (old->nulls_kept && !field.required) {
        field.required = true;
        field.nulls_kept = true;
      }
      field.attributes |= old->attributes & dbAutoIncrField;
      if (field.validation_rule.empty()) field.validation_text = old->validation_text;
    }
    for (auto& index : fresh.indexes) {
      const IndexSpec* old = FindIndex(table.spec, index.name);
      index.uid = old ? old->uid : catalog_.next_uid_++;
    }
    table.spec = std::move(fresh);
    catalog_.names_.Forget();
  }
}

}  // namespace dbupdate::dao
