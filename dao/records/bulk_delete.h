// The record deletions of the engine's wrong-value policy, each one indexed
// DELETE statement over the stored rows (never a lookup per row), with the
// names quoted and the count of rows it removed. Given a quarantine, the
// same statement hands it each row it deletes, so keeping them costs what
// the rows deleted cost, never a second scan; rows a rebuild has changed
// go as they were found (see Quarantine::KeepOriginals).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dao/model/bulk_work.h"
#include "dao/records/quarantine.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// Where deleted rows go, and why they went.
struct RemovedRows {
  Quarantine* quarantine = nullptr;  // none: the rows are not kept
  std::string reason;
  // How the rows lead back to those the run found; nullptr: they are those.
  const RowOrigin* origin = nullptr;
};

// Rows of table with a null in any of columns; none when columns is empty.
int64_t DeleteRowsWithNullIn(Connection& connection, const std::string& table,
                             const std::vector<std::string>& columns,
                             const RemovedRows& removed = {});

// Rows of foreign_table that no row of primary_table matches over every
// pair. A row with a null in one of its foreign fields breaks no rule and
// stays; values compare as SQLite's foreign-key check will compare them
// (by value, in the primary field's collation), so no row that has its
// primary row is ever removed.
int64_t DeleteOrphanRows(Connection& connection, const std::string& foreign_table,
                         const std::string& primary_table, const std::vector<FieldPair>& pairs,
                         const RemovedRows& removed = {});

}  // namespace dbupdate::dao
