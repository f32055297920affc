// The names the model gives its tables and the indexes it stores, folded as
// SQLite compares names, so a free name is found without walking every
// table: built from the model when first asked after any change it was not
// told of. Holds no names of the file's own; nothing here fails.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dao/model/table_spec.h"

namespace dbupdate::dao {

struct TableState;

// The name an index stands under in the file, or none when the file holds
// no index of its own for it (a key, a constraint, a relation's alone).
const std::string* StoredIndexName(const IndexSpec& index);

class TakenNames {
 public:
  bool Taken(const std::vector<std::shared_ptr<TableState>>& tables, std::string_view name);
  // The model changed in a way it was not told of: built again when next asked.
  void Forget() { model_built_ = false; }
  // A change that adds these names and changes no other keeps the model's
  // names in step.
  void AddTable(const TableSpec& table);
  void AddIndex(const IndexSpec& index);

 private:
  void Add(std::string_view name);

  bool model_built_ = false;
  std::unordered_map<std::string, int> model_;
};

}  // namespace dbupdate::dao
