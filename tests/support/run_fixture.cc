/*
 * Sets up the files and objects for a test of a whole update run and reads back what the run left
 * behind. The constructor builds both databases and points the control at them, Run performs the
 * update, and the query helpers then open the target file afresh. FileBytes gives the raw content
 * that tests can hold against the bytes kept from before the run.
 */
#include "tests/support/run_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dao/storage/connection.h"
#include "dao/storage/file_format.h"
#include "dao/storage/password_lock.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::testing {

// The keys (100, 10) and (100, 11) differ, so only the row with the null ProductID stands in the
// way of a primary key over OrderID and ProductID.
const char* const kTargetSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT);
INSERT INTO "Customers" VALUES (1, 'Ana'), (2, 'Ben');
INSERT INTO "Lines" VALUES (100, 10, 2), (100, 11, 1), (101, NULL, 4);
)";

const char* const kReferenceSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL,
  "Email" VARCHAR(80), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT);
CREATE TABLE "Categories" ("CategoryID" INTEGER, "Name" VARCHAR(40),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CategoryID"));
)";

const char* const kIncompleteReferenceSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL,
  "Email" VARCHAR(80), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "ProductID"));
)";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void MakeOldFormatDatabase(const std::string& path, const std::string& sql, int32_t format) {
  std::filesystem::remove(path);
  {
    auto connection = dao::Connection::Open(path, dao::OpenMode::kCreate);
    dao::UseLegacyFormat(*connection, true);
    connection->Exec(sql);
  }
  if (format > 1) dao::RaiseSchemaFormat(path, format);
}

void LockWithPassword(const std::string& path, const std::string& password) {
  auto connection = dao::Connection::Open(path, dao::OpenMode::kReadWrite);
  dao::PasswordLock(*connection).Change(dao::Secret(), dao::Secret(password));
}

// The paths come from dir, so dir must stay declared before them in the class.
RunFixture::RunFixture(const std::string& reference_sql)
    : reference(dir.File("ref.db")), target(dir.File("shop.db")), backup(dir.File("shop.bak")) {
  MakeDatabaseFile(reference, reference_sql);
  MakeDatabaseFile(target, kTargetSql);
  // Taken after the target is filled and before any run can touch it.
  original = FileBytes(target);
  control.SetDBRef(reference);
  control.SetDBToUpdate(target);
}

std::optional<Error> RunFixture::Run() {
  try {
    control.Update();
    return std::nullopt;
  } catch (const Error& error) {
    return error;
  }
}

std::vector<std::string> RunFixture::QueryTarget(const std::string& sql) const {
  return QueryFile(target, sql);
}

std::vector<std::string> RunFixture::TargetTables() const {
  // With kTargetSql this gives Customers, Lines; once Categories is brought in, it comes first.
  return QueryTarget(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'MSys%' "
      "AND name NOT LIKE 'sqlite%' ORDER BY name");
}

std::vector<std::string> RunFixture::LeftScratch() const {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // Matching by prefix also finds journals, whose names extend that of their scratch file.
    if (name.starts_with(".shop.db.dbupdate-") || name == "temp.mdb") left.push_back(name);
  }
  return left;
}

}  // namespace dbupdate::testing
