// References made to break a run: names that SQL would misread if they were
// spliced into a statement, DEFAULT and CHECK texts that try to run
// statements or functions that reach outside the database, and sizes at
// SQLite's limits. Every run ends either correctly (the target reads as the
// reference, its rows kept) or with a numbered error and the target as it
// was; nothing outside the database is touched, no table is lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dbupdate/dbupdate.h"
#include "dao/storage/connection.h"
#include "dbupdate/error.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"
#include "tests/support/schema_snapshot.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using dao::QuoteIdentifier;

// Both sides hold it; whatever the run does, its rows stay.
const char* const kKeepSql =
    "CREATE TABLE \"Keep\" (\"k\" INT);\nINSERT INTO \"Keep\" VALUES (1), (2), (3);\n";

// The statement texts a hostile name or text would break out of.
const std::string kBreakOut = "'); DROP TABLE \"Keep\"; --";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Outcome {
  std::optional<Error> error;
  std::vector<std::string> before;
};

class HostileInput : public ::testing::Test {
 protected:
  // Makes both files with the sqlite3 shell (the reference may call what
  // only the shell has) and runs an update; "@DIR@" in either text stands
  // for the test's folder.
  Outcome Run(const std::string& reference_sql, const std::string& target_sql) {
    testing::MakeWithShell(reference, Replaced(kKeepSql + reference_sql, "@DIR@", dir_path()));
    testing::MakeWithShell(target, Replaced(kKeepSql + target_sql, "@DIR@", dir_path()));
    Outcome outcome{std::nullopt, testing::FileContent(target)};
    testing::ScriptedHost host;
    DBUpdate control(host);
    control.SetDBRef(reference);
    control.SetDBToUpdate(target);
    try {
      control.Update();
    } catch (const Error& error) {
      outcome.error = error;
    }
    return outcome;
  }

  // A correct run, or a numbered error that left the target as it was.
  void ExpectCorrectOrRefused(const Outcome& outcome, const std::string& what) {
    SCOPED_TRACE(what);
    if (outcome.error) {
      EXPECT_NE(outcome.error->number(), 0) << outcome.error->description();
      EXPECT_EQ(testing::FileContent(target), outcome.before)
          << "refused with " << outcome.error->number() << " but the target changed";
    } else {
      EXPECT_EQ(testing::SnapshotDifference(testing::SchemaSnapshot(reference),
                                            testing::SchemaSnapshot(target)),
                "");
      EXPECT_EQ(testing::FileProblems(target), std::vector<std::string>{});
    }
    EXPECT_EQ(testing::QueryFile(target, "SELECT k FROM \"Keep\" ORDER BY k"),
              (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned"))) << "a function wrote a file";
  }

  std::string dir_path() const { return dir.path().string(); }

  testing::TempDir dir;
  std::string reference = dir.File("ref.db");
  std::string target = dir.File("shop.db");
};

// Every kind of object named by the name: table, field, key, check (its
// name is the rule's text), index and relation; the target has the table
// with rows but neither the check, the index nor the relation.
TEST_F(HostileInput, NamesThatBreakSqlNameEveryKindOfObject) {
  const std::string names[] = {
      "quo\"te",         "apos'trophe",   "semi;colon",           "new\nline",
      "dash -- comment", "slash /* c */", "Größe ñandú 日本",     "]bracket[",
      "back`tick",       kBreakOut,       std::string(1000, 'n'),
  };
  for (const std::string& name : names) {
    const std::string table = QuoteIdentifier(name);
    const std::string field = QuoteIdentifier(name + " f");
    const std::string reference_sql =
        "CREATE TABLE " + table + " (" + field + " INT, \"v\" VARCHAR(20) CONSTRAINT " +
        QuoteIdentifier(name + " rule") + " CHECK (\"v\" <> 'x'), CONSTRAINT " +
        QuoteIdentifier(name + " key") + " PRIMARY KEY (" + field + "));\n" + "CREATE INDEX " +
        QuoteIdentifier(name + " idx") + " ON " + table + " (\"v\" DESC);\n" + "CREATE TABLE " +
        QuoteIdentifier(name + " child") + " (\"id\" INT, \"ref\" INT, CONSTRAINT " +
        QuoteIdentifier(name + " rel") + " FOREIGN KEY (\"ref\") REFERENCES " + table + " (" +
        field + "));\n";
    const std::string target_sql = "CREATE TABLE " + table + " (" + field +
                                   " INT, \"v\" VARCHAR(20));\nINSERT INTO " + table +
                                   " VALUES (1, 'a'), (2, 'b');\n";
    std::filesystem::remove(reference);
    std::filesystem::remove(target);
    const Outcome outcome = Run(reference_sql, target_sql);
    ExpectCorrectOrRefused(outcome, "name " + name.substr(0, 40));
    EXPECT_FALSE(outcome.error) << name.substr(0, 40) << ": " << outcome.error->description();
    if (!outcome.error) {
      EXPECT_EQ(testing::QueryFile(target, "SELECT * FROM " + table + " ORDER BY 1"),
                (std::vector<std::string>{"1|a", "2|b"}));
    }
  }
}

// Texts SQLite keeps as they are written and the run writes into the target.
TEST_F(HostileInput, DefaultAndCheckTextsRunNothing) {
  const std::string literal = dao::QuoteLiteral(kBreakOut);
  const std::string columns[] = {
      "\"v\" TEXT DEFAULT (" + literal + ")",
      "\"v\" TEXT CHECK (\"v\" <> " + literal + ")",
      "\"v\" TEXT CONSTRAINT " + QuoteIdentifier(kBreakOut) + " CHECK (\"v\" IS NOT NULL)",
      "\"v\" TEXT DEFAULT (load_extension('@DIR@/evil'))",
      "\"v\" TEXT CHECK (load_extension('@DIR@/evil') IS NULL OR 1)",
      "\"v\" TEXT CHECK (writefile('@DIR@/pwned', 'x') >= 0)",
      "\"v\" TEXT CHECK (readfile('/etc/passwd') IS NOT NULL OR 1)",
      "\"v\" TEXT CHECK (fts3_tokenizer('simple') IS NOT NULL OR 1)",
      "\"v\" TEXT DEFAULT (writefile('@DIR@/pwned', 'x'))",
      "\"v\" TEXT, \"w\" AS (abs(\"id\")) CHECK (load_extension('@DIR@/evil') OR 1)",
  };
  for (const std::string& column : columns) {
    std::filesystem::remove(reference);
    std::filesystem::remove(target);
    const Outcome outcome = Run("CREATE TABLE \"T\" (\"id\" INT, " + column + ");\n",
                                "CREATE TABLE \"T\" (\"id\" INT, \"v\" VARCHAR(10));\n"
                                "INSERT INTO \"T\" VALUES (1, 'a'), (2, NULL);\n");
    ExpectCorrectOrRefused(outcome, column);
  }
}

std::string Nested(int depth, const std::string& inner) {
  const auto count = static_cast<size_t>(depth);
  return std::string(count, '(') + inner + std::string(count, ')');
}

// An expression tree depth deep: a chain of additions.
std::string Chained(int depth) {
  std::string sql = "\"v\"";
  for (int i = 1; i < depth; ++i) sql += " + 1";
  return sql;
}

// A table statement SQLite would refuse, put into the file behind its back.
std::string Forged(const std::string& statement) {
  return "PRAGMA writable_schema = ON;\nINSERT INTO sqlite_schema VALUES ('table', 'Deep', "
         "'Deep', 0, " +
         dao::QuoteLiteral(statement) + ");\n";
}

// SQLite's own limits: 2,000 columns, expressions close to 1,000 deep (its
// parser takes parentheses less deep); beyond them only in a forged file.
TEST_F(HostileInput, WideTablesAndDeepExpressions) {
  std::string wide = "CREATE TABLE \"Wide\" (\"c0\" INT";
  std::string narrow = "CREATE TABLE \"Wide\" (\"c0\" INT";
  for (int i = 1; i < 2000; ++i) {
    wide += ", \"c" + std::to_string(i) + "\" INT";
    if (i < 1000) narrow += ", \"c" + std::to_string(i) + "\" INT";
  }
  const std::string one_row = "CREATE TABLE \"T\" (\"v\" INT);\nINSERT INTO \"T\" VALUES (1);\n";
  const struct {
    const char* what;
    std::string reference;
    std::string target;
  } cases[] = {
      {"2,000 fields", wide + ");\n", narrow + ");\nINSERT INTO \"Wide\" (\"c0\") VALUES (7);\n"},
      {"a CHECK 990 deep", "CREATE TABLE \"T\" (\"v\" INT CHECK (" + Chained(990) + " > 0));\n",
       one_row},
      {"a CHECK in parentheses 90 deep",
       "CREATE TABLE \"T\" (\"v\" INT CHECK " + Nested(90, "\"v\" >= 0") + ");\n", one_row},
      {"a DEFAULT in parentheses 90 deep",
       "CREATE TABLE \"T\" (\"v\" INT DEFAULT " + Nested(90, "1") + ");\n", one_row},
      {"a forged CHECK 1,000 parentheses deep",
       Forged("CREATE TABLE \"Deep\" (\"v\" INT CHECK " + Nested(1000, "\"v\" >= 0") + ")"),
       one_row},
      {"a forged CHECK 1,000 deep",
       Forged("CREATE TABLE \"Deep\" (\"v\" INT CHECK (" + Chained(1000) + " > 0))"), one_row},
  };
  for (const auto& test : cases) {
    std::filesystem::remove(reference);
    std::filesystem::remove(target);
    const Outcome outcome = Run(test.reference, test.target);
    ExpectCorrectOrRefused(outcome, test.what);
  }
}

TEST_F(HostileInput, TenThousandTables) {
  std::string reference_sql = "BEGIN;\n";
  for (int i = 0; i < 10000; ++i) {
    reference_sql += "CREATE TABLE \"t" + std::to_string(i) + "\" (\"id\" INTEGER, \"v\" TEXT);\n";
  }
  reference_sql += "COMMIT;\n";
  const Outcome outcome = Run(reference_sql, "");
  ExpectCorrectOrRefused(outcome, "10,000 tables");
  EXPECT_EQ(testing::QueryFile(target, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 't%'"),
            std::vector<std::string>{outcome.error ? "0" : "10000"});
}

}  // namespace
}  // namespace dbupdate
