// The virtual tables of a file as single objects: read as the statements
// SQLite keeps, each with its module, and made again by a new statement
// with its rows. The shadow tables a module keeps its contents in belong
// to their virtual table and are never handled here as tables.
#pragma once

#include <string>
#include <vector>

#include "dao/model/objects.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// Type kVirtualTableType, in the file's schema order.
std::vector<StoredStatement> ReadVirtualTables(Connection& connection);

// The module named after USING, as written but unquoted; "" when the
// statement names none.
std::string ModuleOf(const StoredStatement& statement);
// Whether this SQLite library can make tables of the module.
bool HasModule(Connection& connection, const std::string& module);

// Drops the virtual table and makes it by the new statement, its rows
// carried over with their rowids in the visible columns both have, all or
// nothing. 3075 when the new statement is not exactly one CREATE VIRTUAL
// TABLE of the name.
void RecreateVirtual(Connection& connection, const StoredStatement& old,
                     const StoredStatement& statement);

}  // namespace dbupdate::dao
