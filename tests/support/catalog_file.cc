/*
 * Has the sqlite3 shell write the file first, and only then opens a connection and builds the
 * catalogue on it, so the catalogue starts from a finished schema.
 */
#include "tests/support/catalog_file.h"

#include <gtest/gtest.h>

#include "tests/support/sqlite_shell.h"

namespace dbupdate::testing {

CatalogFile::CatalogFile(const std::string& sql) {
  const std::string path = dir_.File("catalog.db");
  const ShellResult made = RunShell(path, sql);
  // gtest's ASSERT macros return from the function, which a constructor does not allow.
  EXPECT_EQ(made.status, 0) << made.err;
  db_ = dao::Connection::Open(path, dao::OpenMode::kReadWrite);
  catalog_ = std::make_unique<dao::Catalog>(*db_);
}

int64_t CatalogFile::Uid(const std::string& table, const std::string& field) {
  for (const auto& candidate : Table(table).spec.fields) {
    if (candidate.name == field) return candidate.uid;
  }
  ADD_FAILURE() << "no field " << table << "." << field;
  return 0;
}

std::string CatalogFile::Text(const std::string& sql) {
  auto stmt = db_->Prepare(sql);
  // A query without rows reads the same as a NULL.
  if (!stmt.Step() || stmt.IsNull(0)) return "null";
  return stmt.Text(0);
}

}  // namespace dbupdate::testing
