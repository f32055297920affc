// The catalogue's changes to the relations between tables. An enforced
// relation becomes a foreign key of its foreign table (by that table's
// rebuild) with an index of its own; one that is not enforced lives only in
// the system table. Refusals are the engine's numbered Errors, leaving file
// and model as they were.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dao/model/table_spec.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class RelationChanges {
 public:
  explicit RelationChanges(Catalog& catalog) : catalog_(catalog) {}
  RelationChanges(const RelationChanges&) = delete;
  RelationChanges& operator=(const RelationChanges&) = delete;

  void Append(RelationSpec relation);
  void Delete(const std::string& name);

 private:
  // The fields of the primary table the relation refers to and those of
  // the foreign table that refer, once its name, tables and fields hold.
  struct Sides {
    std::shared_ptr<TableState> primary;
    std::shared_ptr<TableState> foreign;
    std::vector<IndexFieldSpec> referenced;
    std::vector<IndexFieldSpec> own;
  };
  Sides Checked(const RelationSpec& relation) const;
  void AppendNotEnforced(RelationSpec relation);
  // The key needs a name free in both tables and a unique index over the referenced fields.
  void CheckKeyIndexes(const RelationSpec& relation, const Sides& sides) const;
  void CheckNoOrphans(const RelationSpec& relation, const Sides& sides);
  void AppendEnforced(RelationSpec relation, const Sides& sides);

  Catalog& catalog_;
};

}  // namespace dbupdate::dao
