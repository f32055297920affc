/*
 * Checks SchemaScript on a file whose stored texts run on past their first statement and whose
 * system table holds both a lock row and a field setting.
 */
#include "dao/catalog/schema_script.h"

#include <gtest/gtest.h>

#include "dao/storage/system_table.h"
#include "tests/support/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// SQLite reads a schema text up to its first statement's end; a file whose
// text goes on (written with writable_schema) must not hand the rest on.
TEST(SchemaScriptTest, OnlyWhatSqliteReadsOfEachTextAndNoPasswordLock) {
  testing::TempDir dir;
  // Both kinds of text get a tail: t is a plain statement, while tr has a semicolon inside its
  // body that must not be taken for the end.
  const auto shell = testing::RunShell(
      dir.File("s.db"),
      "CREATE TABLE t (a); CREATE TABLE u (b);"
      "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); END;"
      "PRAGMA writable_schema = ON;"
      "UPDATE sqlite_schema SET sql = sql || '; DROP TABLE u' WHERE name IN ('t', 'tr');");
  ASSERT_EQ(shell.status, 0) << shell.err;
  auto connection = Connection::Open(dir.File("s.db"), OpenMode::kCreate);
  SystemTable system(*connection);
  system.Set("lock", "", "verifier", "secret-verifier");
  system.Set("field", "t", "Required:a", "1");
  connection = Connection::Open(dir.File("s.db"), OpenMode::kReadOnly);
  const std::string script = SchemaScript(*connection);
  // DROP occurs only in the added tails, so its absence shows that both were cut.
  EXPECT_EQ(script.find("DROP"), std::string::npos) << script;
  EXPECT_EQ(script.find("secret-verifier"), std::string::npos) << script;
  // Each expected text ends in one semicolon and a line break, so a cut in the wrong place would
  // show here.
  for (const char* kept :
       {"CREATE TABLE t (a);\n", "CREATE TABLE u (b);\n",
        "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); END;\n",
        "INSERT INTO \"MSysDbUpdate\" VALUES ('field', 't', 'Required:a', '1');\n"}) {
    EXPECT_NE(script.find(kept), std::string::npos) << kept << " not in\n" << script;
  }
}

}  // namespace
}  // namespace dbupdate::dao
