// The record deletions of the engine's wrong-value policy, each one indexed
// DELETE statement over the stored rows (never a lookup per row), with the
// names quoted and the count of rows it removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dao/model/bulk_work.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// Rows of table with a null in any of columns; none when columns is empty.
int64_t DeleteRowsWithNullIn(Connection& connection, const std::string& table,
                             const std::vector<std::string>& columns);

// Rows of foreign_table that no row of primary_table matches over every
// pair. A row with a null in one of its foreign fields breaks no rule and
// stays; values compare as SQLite's foreign-key check will compare them
// (by value, in the primary field's collation), so no row that has its
// primary row is ever removed.
int64_t DeleteOrphanRows(Connection& connection, const std::string& foreign_table,
                         const std::string& primary_table, const std::vector<FieldPair>& pairs);

}  // namespace dbupdate::dao
