// The schema of a database file as the engine compares it, one line per
// object, for tests that check that a target ended up like its reference.
// Lines are sorted, so order counts only where the passes fix it: the
// fields of a table carry their position; those of an index do not, since a
// field appended to an existing index goes last.
#pragma once

#include <string>
#include <vector>

namespace dbupdate::testing {

// Every user table with its fields (Type, Size, Attributes, DefaultValue,
// Required, ValidationRule, ValidationText) and its indexes (fields with
// their sort order, and Primary, Unique, Required, IgnoreNulls, Foreign), and
// every relation with its tables, attributes and field pairs. AllowZeroLength
// is left out: the passes never bring it into line.
std::vector<std::string> SchemaSnapshot(const std::string& path);

// The lines only one of the two snapshots holds, each marked "-" (only in
// expected) or "+" (only in actual); empty when they are the same.
std::string SnapshotDifference(const std::vector<std::string>& expected,
                               const std::vector<std::string>& actual);

// The snapshot, then every row of every user table as "table: a|b|...",
// sorted: what a run may change in a file, to tell "as before" from "as after".
std::vector<std::string> FileContent(const std::string& path);

}  // namespace dbupdate::testing
