// The relations, and the relation attributes, that SQLite's schema cannot
// hold, kept in the system table: a relation that is not enforced has no
// foreign key at all, and bits such as the join type have no native form.
// Reads never fail on what another tool left there; writes fail as SQLite does.
#pragma once

#include <cstdint>
#include <vector>

#include "dao/model/table_spec.h"
#include "dao/storage/connection.h"
#include "dao/storage/system_table.h"

namespace dbupdate::dao {

inline constexpr const char* kRelationKind = "relation";

// The attribute bits a foreign key itself says.
inline constexpr int32_t kNativeRelationBits = 1 | 256 | 4096;

// True when the relation lives in the system table alone.
bool IsStoredRelation(const RelationSpec& relation);

// Writes what the relation needs kept, or erases it when it needs nothing.
// Returns true when the system table holds something for it.
bool SaveRelationSettings(Connection& connection, const RelationSpec& relation);
void EraseRelationSettings(Connection& connection, const std::string& name);

// Adds the stored bits to the relations read from foreign keys, then appends
// the stored relations between tables of the file, in name order, numbering
// each with next_uid.
void MergeStoredRelations(const std::vector<SystemEntry>& entries,
                          const std::vector<TableSpec>& tables,
                          std::vector<RelationSpec>& relations, int64_t& next_uid);

}  // namespace dbupdate::dao
