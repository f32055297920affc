// The catalogue's changes to the tables of the file: appended, deleted,
// hidden or shown, renamed. Each is one change, all or nothing; refusals
// are the engine's numbered Errors, leaving file and model as they were.
#pragma once

#include <memory>
#include <string>

#include "dao/model/objects.h"
#include "dao/model/table_spec.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class TableChanges {
 public:
  explicit TableChanges(Catalog& catalog) : catalog_(catalog) {}
  TableChanges(const TableChanges&) = delete;
  TableChanges& operator=(const TableChanges&) = delete;

  void Append(TableSpec spec);
  void Delete(const std::string& name);
  void Rename(TableState& table, const std::string& name);
  void SetHidden(TableState& table, bool hidden);
  // A declaration other than the table's own rebuilds it, with its other changes.
  void SetDeclaration(TableState& table, const TableDeclaration& declaration);

 private:
  // Refuses what the file cannot take (names, format, fields, keys) and
  // brings fields and indexes to their normal form.
  void CheckNew(TableSpec& spec) const;
  // Writes the table, its indexes and what the system table keeps of it.
  void Create(const std::shared_ptr<TableState>& state, bool hidden);

  Catalog& catalog_;
};

}  // namespace dbupdate::dao
