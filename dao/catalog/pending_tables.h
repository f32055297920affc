// The pending form of the catalogue's tables: a table whose stored form
// differs from its model waits for its rebuild, each field filled by an
// expression over the stored row, and reads as the model shows it through
// RowSource. Holds no state of its own (the fills live in TableState);
// fails with 3265 for a copy that names a field the table lacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dao/model/table_spec.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

// One field filled from another of the same table, by uid.
struct FieldCopy {
  int64_t source_uid;
  int64_t target_uid;
};

class PendingTables {
 public:
  explicit PendingTables(Catalog& catalog) : catalog_(catalog) {}
  PendingTables(const PendingTables&) = delete;
  PendingTables& operator=(const PendingTables&) = delete;

  // From now on the table waits for its rebuild; its fields are filled by
  // the stored columns they are. Marking a pending table changes nothing.
  void Mark(TableState& table);
  // The expression that fills the field at the rebuild: its fill, else its
  // default, else NULL.
  std::string Fill(const TableState& table, const FieldSpec& field) const;
  // The table as the model shows it, for a FROM clause.
  std::string RowSource(const TableState& table) const;
  // Fills each target from its source converted to the target's definition
  // when the table is rebuilt; returns the table's row count.
  int64_t CopyColumns(TableState& table, const std::vector<FieldCopy>& copies);
  // The stored columns that hold the fields' values as the model shows them
  // (the names themselves for a table that waits for nothing); none when
  // some field is filled otherwise (a conversion, a new field).
  std::optional<std::vector<std::string>> StoredColumns(
      const TableState& table, const std::vector<std::string>& fields) const;
  // See Catalog::DeleteRowsWithNull.
  int64_t DeleteRowsWithNull(TableState& table, const std::vector<std::string>& fields,
                             const std::string& reason);

 private:
  std::string CopyFill(const TableState& table, const FieldSpec& source, FieldSpec& target) const;
  int64_t DeleteAfterRebuild(TableState& table, const std::vector<std::string>& fields,
                             const std::string& reason);

  Catalog& catalog_;
};

}  // namespace dbupdate::dao
