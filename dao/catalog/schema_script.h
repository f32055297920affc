// A file's schema as the statements that make it again: what SQLite keeps in
// its schema, in an order the sqlite3 shell can run, with our system table's
// settings and the header's user_version and application_id. Read only;
// fails with the Error of the read.
#pragma once

#include <string>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

// The script: tables (virtual ones by their own statement, never their
// shadow tables), indexes, our settings but the password lock, views,
// triggers, then the two header numbers, in one transaction. Each text is
// cut after its first statement, as SQLite itself reads it.
std::string SchemaScript(Connection& connection);

}  // namespace dbupdate::dao
