// A catalogue over a fresh file in a temporary folder, its schema and rows
// written by the sqlite3 shell as the application would, for the tests of
// the catalogue's classes. Fails the test when the shell refuses the SQL.
#pragma once

#include <memory>
#include <string>

#include "dao/catalog/catalog.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::testing {

class CatalogFile {
 public:
  explicit CatalogFile(const std::string& sql);

  dao::Catalog& catalog() { return *catalog_; }
  dao::Connection& db() { return *db_; }
  dao::TableState& Table(const std::string& name) { return *catalog_->FindTable(name); }
  int64_t Uid(const std::string& table, const std::string& field);
  // The first column of the first row the query returns; "null" for NULL.
  std::string Text(const std::string& sql);

 private:
  TempDir dir_;
  std::unique_ptr<dao::Connection> db_;
  std::unique_ptr<dao::Catalog> catalog_;
};

}  // namespace dbupdate::testing
