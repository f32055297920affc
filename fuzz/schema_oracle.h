// SQLite as the oracle of the schema reader. A script's CREATE statements
// run one at a time in a fresh in-memory database; each table or index that
// SQLite accepts is parsed from the text SQLite stored and compared with
// what SQLite itself says of it (table_xinfo, column metadata, table_list,
// foreign_key_list, index_list, index_xinfo); each statement SQLite refuses
// as bad syntax must be refused by the parser with Error 3000. Whatever is
// not an Error escapes: for a fuzzer, that is a crash. Nothing outside the
// in-memory database is touched: files cannot be attached.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "dao/sql/sql_ast.h"

namespace dbupdate::fuzz {

// Every disagreement, one readable line each; empty when the reader agrees.
std::vector<std::string> CheckSchemaScript(std::string_view script);

// The comparisons on their own, for tests: what SQLite says of the table or
// index named in parsed, in the database db, against parsed.
std::vector<std::string> CompareTable(sqlite3* db, const dao::sql::CreateTable& parsed);
std::vector<std::string> CompareIndex(sqlite3* db, const dao::sql::CreateIndex& parsed);

}  // namespace dbupdate::fuzz
