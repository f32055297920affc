// The catalogue's changes to the indexes of a table: appended, a field
// appended to one, deleted. An ordinary index is made in place; a primary
// key, or an index SQLite made for a constraint, by the table's rebuild.
// Refusals are the engine's numbered Errors, leaving file and model as they were.
#pragma once

#include <cstdint>
#include <string>

#include "dao/model/table_spec.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class IndexChanges {
 public:
  explicit IndexChanges(Catalog& catalog) : catalog_(catalog) {}
  IndexChanges(const IndexChanges&) = delete;
  IndexChanges& operator=(const IndexChanges&) = delete;

  // Returns the new index's uid.
  int64_t Append(TableState& table, IndexSpec index);
  void Delete(TableState& table, const std::string& name);
  // One more field at the end of an appended index: an ordinary index is
  // made again over the new list, the primary key by the table's rebuild.
  void AppendField(TableState& table, int64_t uid, const IndexFieldSpec& field);
  // Whether the file holds a relation's index (see IndexObject's Stored):
  // made or dropped in place, the model's index unchanged. Any other index
  // is always held: asking otherwise fails with 3219.
  void SetStored(TableState& table, int64_t uid, bool stored);

 private:
  // Refuses what no table can hold (names, fields, nulls under a key) and
  // brings the index to its normal form.
  void CheckNew(TableState& table, IndexSpec& index);
  [[noreturn]] void FailDuplicates(const TableState& table, const IndexSpec& index) const;
  // Adds the index to the model and the file; rebuild: carries out the
  // table's rebuild now. All or nothing.
  void Add(TableState& table, IndexSpec& index, bool rebuild);

  Catalog& catalog_;
};

}  // namespace dbupdate::dao
