/*
 * These tests check the oracle itself: that it reports a wrong parse, stays silent on a right one
 * and leaves the disk alone. The two comparison tests give one SQL text both to an in-memory
 * database and to the parser, require an empty list for the untouched parse, then spoil a copy one
 * field at a time and look for the matching disagreement. The other two pass whole scripts to
 * CheckSchemaScript.
 */
#include "fuzz/schema_oracle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "dao/storage/connection.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::fuzz {
namespace {

using dao::sql::CreateIndex;
using dao::sql::CreateTable;

// An empty list gives "", which the agreement test compares against.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// A parse that SQLite's own account must catch once it is spoilt.
struct SpoiltTable {
  // Only labels a failure; the match is made on expected.
  const char* what;
  std::function<void(CreateTable&)> spoil;
  const char* expected;  // in one of the disagreements
};

TEST(SchemaOracle, CatchesEveryFieldOfATableReadWrong) {
  // The spoilers address columns by position: 0 is id, 1 is a, 2 is b and 3 is the generated c.
  // SQLite accepts the reference to p although no such table exists.
  const char* const sql =
      "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a VARCHAR(10) NOT NULL DEFAULT 'x' "
      "COLLATE NOCASE UNIQUE, b INT REFERENCES p (id) ON DELETE CASCADE, c AS (a || b))";
  const SpoiltTable cases[] = {
      {"name", [](CreateTable& t) { t.columns[1].name = "z"; }, "t.z name"},
      {"type", [](CreateTable& t) { t.columns[1].declared_type = "TEXT"; }, "type"},
      {"not null", [](CreateTable& t) { t.columns[1].not_null = false; }, "not null"},
      {"default", [](CreateTable& t) { t.columns[1].default_text.reset(); }, "default"},
      {"collation", [](CreateTable& t) { t.columns[1].collate.clear(); }, "collation"},
      {"key", [](CreateTable& t) { t.columns[0].primary_key = false; }, "key position"},
      {"autoincrement", [](CreateTable& t) { t.columns[0].autoincrement = false; },
       "autoincrement"},
      {"unique", [](CreateTable& t) { t.columns[1].unique = false; }, "unique constraints"},
      {"relation", [](CreateTable& t) { t.columns[2].references->on_delete = ""; }, "foreign keys"},
      {"generated", [](CreateTable& t) { t.columns[3].generated.reset(); }, "hidden"},
      {"columns", [](CreateTable& t) { t.columns.pop_back(); }, "SQLite has 4 columns"},
      {"without rowid", [](CreateTable& t) { t.without_rowid = true; }, "without rowid"},
  };
  // A :memory: database lasts only as long as its connection, so this one stays open for every
  // comparison below.
  auto connection = dao::Connection::Open(":memory:", dao::OpenMode::kCreate);
  connection->Exec(sql);
  const CreateTable parsed = dao::sql::ParseCreateTable(sql);
  // Stops the test on failure, since a disagreement already present here could satisfy a case
  // below without its spoiling being noticed.
  ASSERT_EQ(CompareTable(connection->handle(), parsed), std::vector<std::string>{});
  for (const SpoiltTable& test : cases) {
    // A fresh copy for each case keeps spoilings from adding up.
    CreateTable spoilt = parsed;
    test.spoil(spoilt);
    const std::string found = Lines(CompareTable(connection->handle(), spoilt));
    // Finding the text anywhere is enough, so further disagreements caused by the same spoiling do
    // no harm.
    EXPECT_NE(found.find(test.expected), std::string::npos) << test.what << ":\n" << found;
  }
}

TEST(SchemaOracle, CatchesAnIndexReadWrong) {
  auto connection = dao::Connection::Open(":memory:", dao::OpenMode::kCreate);
  connection->Exec("CREATE TABLE t (a, b)");
  const char* const sql = "CREATE UNIQUE INDEX i ON t (a DESC, b COLLATE NOCASE) WHERE a > 0";
  connection->Exec(sql);
  const CreateIndex parsed = dao::sql::ParseCreateIndex(sql);
  ASSERT_EQ(CompareIndex(connection->handle(), parsed), std::vector<std::string>{});
  // The expected text doubles as the failure label. In the last case table u does not exist in the
  // database, and that too must come back as a disagreement.
  const std::pair<std::function<void(CreateIndex&)>, const char*> cases[] = {
      {[](CreateIndex& i) { i.columns[0].descending = false; }, "descending"},
      {[](CreateIndex& i) { i.columns[1].collate = "RTRIM"; }, "collation"},
      {[](CreateIndex& i) { i.columns[1].name = "a"; }, "name"},
      {[](CreateIndex& i) { i.unique = false; }, "unique"},
      {[](CreateIndex& i) { i.where.reset(); }, "partial"},
      {[](CreateIndex& i) { i.table = "u"; }, "table"},
  };
  for (const auto& [spoil, expected] : cases) {
    CreateIndex spoilt = parsed;
    spoil(spoilt);
    const std::string found = Lines(CompareIndex(connection->handle(), spoilt));
    EXPECT_NE(found.find(expected), std::string::npos) << expected << ":\n" << found;
  }
}

TEST(SchemaOracle, AScriptTheReaderAgreesWithHasNoDisagreement) {
  // Agreement includes refusal by both sides, a statement that is not a CREATE, and an empty
  // script.
  const char* const scripts[] = {
      "CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
      "CREATE TABLE c (id INT, p INT, CONSTRAINT r FOREIGN KEY (p) REFERENCES p (id));"
      "CREATE INDEX ci ON c (p DESC);",
      "CREATE TABLE t (a INT,)",  // refused by both
      "SELECT 1; CREATE TABLE t (a)",
      "",
  };
  for (const char* script : scripts) {
    EXPECT_EQ(Lines(CheckSchemaScript(script)), "") << script;
  }
}

TEST(SchemaOracle, NothingOfTheScriptReachesOutsideItsMemoryDatabase) {
  testing::TempDir dir;
  const std::string attached = dir.File("attached.db");
  const std::string script = "ATTACH '" + attached + "' AS x; CREATE TABLE x.t (a); VACUUM INTO '" +
                             dir.File("copy.db") + "';";
  CheckSchemaScript(script);
  // VACUUM INTO also runs as the only statement, so its result does not depend on what the ATTACH
  // before it did.
  CheckSchemaScript("VACUUM INTO '" + dir.File("copy.db") + "'");
  // Either attached.db or copy.db would make the directory non-empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace dbupdate::fuzz
