// The catalogue's changes to the fields of a table: appended, deleted,
// renamed, changed, moved. In place where SQLite can (ADD, DROP and RENAME
// COLUMN), else by the table's rebuild. Refusals are the engine's numbered
// Errors, leaving file and model as they were.
#pragma once

#include <cstdint>
#include <string>

#include "dao/model/table_spec.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class FieldChanges {
 public:
  explicit FieldChanges(Catalog& catalog) : catalog_(catalog) {}
  FieldChanges(const FieldChanges&) = delete;
  FieldChanges& operator=(const FieldChanges&) = delete;

  // Returns the new member's uid.
  int64_t Append(TableState& table, FieldSpec field);
  void Delete(TableState& table, const std::string& name);
  void Rename(TableState& table, int64_t uid, const std::string& name);
  // Required, DefaultValue, ValidationRule, ValidationText, AllowZeroLength, Collate.
  void Change(TableState& table, const FieldSpec& changed);
  void Move(TableState& table, int64_t uid, int16_t position);

 private:
  Catalog& catalog_;
};

}  // namespace dbupdate::dao
