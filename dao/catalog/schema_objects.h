// The views, triggers and virtual tables of a file, which are no objects of
// the model: read as the statements SQLite keeps, compared as normalised
// SQL, created from a statement only when it is exactly one CREATE VIEW,
// CREATE TRIGGER or CREATE VIRTUAL TABLE of its own name, and (views and
// triggers) tested by compiling what would use them. Our own triggers
// (kOwnTriggerPrefix) are never read, dropped or made here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dao/model/objects.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// In the file's schema order.
std::vector<StoredStatement> ReadViewsAndTriggers(Connection& connection);

// The same statement but for blanks, comments, quotes around names, the
// letter case of words and names, and a final ";".
bool SameStatement(std::string_view a, std::string_view b);

// Throws 3075, creating nothing, unless the statement is one CREATE VIEW,
// CREATE TRIGGER or CREATE VIRTUAL TABLE in the main schema naming the
// object as given.
void CreateStored(Connection& connection, const StoredStatement& statement);
void DropStored(Connection& connection, const StoredStatement& statement);

// False when what would use the object does not compile: a view whose
// SELECT, or a trigger whose body, names what the file no longer has.
bool StoredCompiles(Connection& connection, const StoredStatement& statement);

}  // namespace dbupdate::dao
