// Files made and used by the sqlite3 shell, brought into line by the dbupdate
// command: what the application stored survives every rebuild as stored
// (quote() is the judge), only a change of type converts, and the target
// ends declared as the reference declares it, read back by SQLite's own
// pragmas. Every pair converges: a second run changes nothing, and the
// file passes integrity_check and foreign_key_check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dbupdate/counters.h"
#include "tests/support/command_runner.h"
#include "tests/support/native_schema.h"
#include "tests/support/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using testing::CommandResult;
using testing::RunCommand;
using testing::RunShell;
using testing::ShellResult;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int32_t JsonCounter(const std::string& json, std::string_view name) {
  std::smatch match;
  const std::regex pattern("\"" + std::string(name) + "\": (-?[0-9]+)");
  return std::regex_search(json, match, pattern) ? std::stoi(match[1]) : -1000;
}

class ShellFilesTest : public ::testing::Test {
 protected:
  ShellFilesTest() : reference_(dir_.File("ref.db")), target_(dir_.File("app.db")) {}

  void Make(const std::string& reference_sql, const std::string& target_sql) {
    testing::MakeWithShell(reference_, reference_sql);
    testing::MakeWithShell(target_, target_sql);
  }

  CommandResult Update() { return RunCommand({"--json", "--hide", reference_, target_}); }

  // The shell's output for sql on the target; a failure of the shell fails the test.
  std::vector<std::string> Target(const std::string& sql) {
    const ShellResult result = RunShell(target_, sql);
    EXPECT_EQ(result.status, 0) << sql << "\n" << result.err;
    return Lines(result.out);
  }

  void ExpectFileSound(const char* when) {
    EXPECT_THAT(testing::FileProblems(target_), ::testing::IsEmpty()) << when;
  }

  // The first run updates; the file is sound; the second run changes nothing.
  void ExpectConverges() {
    const CommandResult first = Update();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    ExpectFileSound("after the first run");
    const CommandResult second = Update();
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    for (std::string_view name : kCounterNames) {
      EXPECT_EQ(JsonCounter(second.out, name), name.starts_with("PassesOn") ? 1 : 0)
          << name << " in the second run";
    }
    ExpectFileSound("after the second run");
  }

  void ExpectDeclaredAsReference() {
    EXPECT_EQ(
        testing::LinesDifference(testing::NativeSchema(reference_), testing::NativeSchema(target_)),
        "");
  }

  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
};

// The nine values an application keeps in a TIMESTAMP column, in every form
// SQLite's date functions read and a few they do not.
constexpr const char* kNineDates = R"sql(
INSERT INTO d (id, c) VALUES (1, '2017-02-21 18:04:12.345678+00:00'), (2, '2017-02-21T18:04:12Z'),
  (3, '2017-02-21 18:04:12+00:00'), (4, 1487700252), (5, ''), (6, '2017-02-21'),
  (7, '2017-02-21 18:04:12.5'), (8, '2017-02-21 18:04:12'), (9, NULL);
)sql";

TEST_F(ShellFilesTest, ADefaultChangeKeepsEveryDateAsStored) {
  Make("CREATE TABLE d (id INTEGER PRIMARY KEY, c TIMESTAMP DEFAULT 'b');",
       std::string("CREATE TABLE d (id INTEGER PRIMARY KEY, c TIMESTAMP DEFAULT 'a');") +
           kNineDates);
  const auto before = Target("SELECT id, quote(c), typeof(c) FROM d ORDER BY id;");
  ASSERT_EQ(before.size(), 9u);
  ExpectConverges();
  EXPECT_EQ(Target("SELECT id, quote(c), typeof(c) FROM d ORDER BY id;"), before);
  ExpectDeclaredAsReference();
}

// Each date form through a change of type, into DATETIME and into DATE.
struct DateCase {
  const char* stored;    // an SQL literal, stored in a column of source_type
  const char* datetime;  // quote() after TEXT -> DATETIME
  const char* date;      // quote() after TEXT -> DATE
};

TEST_F(ShellFilesTest, EveryDateFormConvertsIntoDatetimeAndDate) {
  const std::vector<DateCase> cases = {
      {"'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'"},
      {"'2017-02-21T18:04:12'", "'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'"},
      {"'2017-02-21T18:04:12Z'", "'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'"},
      {"'2023-12-31T23:59:59Z'", "'2023-12-31 23:59:59'", "'2023-12-31 23:59:59'"},
      {"'2017-02-21 18:04:12+00:00'", "'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'"},
      {"'2017-02-21T20:04:12+02:00'", "'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'"},
      {"'2017-02-21T23:30:00-01:00'", "'2017-02-22 00:30:00'", "'2017-02-22 00:30:00'"},
      {"'2017-02-21 18:04:12.345678+00:00'", "'2017-02-21 18:04:12.345678'",
       "'2017-02-21 18:04:12.345678'"},
      {"'2017-02-21 18:04:12.5'", "'2017-02-21 18:04:12.5'", "'2017-02-21 18:04:12.5'"},
      {"'2017-02-21 18:04:12.123'", "'2017-02-21 18:04:12.123'", "'2017-02-21 18:04:12.123'"},
      {"'2017-02-21 18:04'", "'2017-02-21 18:04:00'", "'2017-02-21 18:04:00'"},
      {"'2017-02-21'", "'2017-02-21 00:00:00'", "'2017-02-21'"},
      {"'2017-02-21 00:00:00'", "'2017-02-21 00:00:00'", "'2017-02-21'"},
      {"' 2017-02-21 '", "'2017-02-21 00:00:00'", "'2017-02-21'"},
      {"'1487700252'", "'2017-02-21 18:04:12'", "'2017-02-21 18:04:12'"},
      {"'2457806.25'", "'2017-02-21 18:00:00'", "'2017-02-21 18:00:00'"},
      {"'01/04/2023'", "NULL", "NULL"},
      {"'2017-02-30'", "NULL", "NULL"},
      {"'tomorrow'", "NULL", "NULL"},
      {"''", "NULL", "NULL"},
      {"NULL", "NULL", "NULL"},
  };
  std::string rows;
  for (size_t i = 0; i < cases.size(); ++i) {
    rows += "INSERT INTO d VALUES (" + std::to_string(i + 1) + ", " + cases[i].stored + ", " +
            cases[i].stored + ");\n";
  }
  Make("CREATE TABLE d (id INTEGER PRIMARY KEY, t DATETIME, u DATE);",
       "CREATE TABLE d (id INTEGER PRIMARY KEY, t TEXT, u TEXT);" + rows);
  ExpectConverges();
  const auto after = Target("SELECT quote(t), quote(u) FROM d ORDER BY id;");
  ASSERT_EQ(after.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(after[i], std::string(cases[i].datetime) + "|" + cases[i].date) << cases[i].stored;
  }
  ExpectDeclaredAsReference();
}

// Numbers in a column of numbers are Julian days or Unix seconds, as SQLite's
// 'auto' reads them; a date form in such a column is still a date.
TEST_F(ShellFilesTest, NumbersBecomeDatesByTheirSize) {
  Make("CREATE TABLE d (id INTEGER PRIMARY KEY, n DATETIME, r DATE);",
       "CREATE TABLE d (id INTEGER PRIMARY KEY, n INTEGER, r REAL);"
       "INSERT INTO d VALUES (1, 1487700252, 2457806.25), (2, 2440587.5, 2457805.5),"
       " (3, -86400, 1487700252.5), (4, '2017-02-21', '2017-02-21T18:04:12Z');");
  ExpectConverges();
  EXPECT_THAT(Target("SELECT quote(n), quote(r) FROM d ORDER BY id;"),
              ::testing::ElementsAre("'2017-02-21 18:04:12'|'2017-02-21 18:00:00'",
                                     "'1970-01-01 00:00:00'|'2017-02-21'",
                                     "'1969-12-31 00:00:00'|'2017-02-21 18:04:12.5'",
                                     "'2017-02-21 00:00:00'|'2017-02-21 18:04:12'"));
}

// A new NOT NULL field over rows that hold no value for it: the rows keep
// their null, a null written into that field is refused, and an edit of
// another column of an old row goes through, as the application makes it.
TEST_F(ShellFilesTest, AnOldRowIsEditedAfterANewRequiredField) {
  Make(
      "CREATE TABLE subscriptions (uid INTEGER PRIMARY KEY, subscriber_count INTEGER,"
      " notification_mode TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'plain');",
      "CREATE TABLE subscriptions (uid INTEGER PRIMARY KEY, subscriber_count INTEGER);"
      "INSERT INTO subscriptions VALUES (1, 21000000), (2, 5);");
  ExpectConverges();
  Target("UPDATE subscriptions SET subscriber_count = 21900000 WHERE uid = 1;");
  Target("UPDATE subscriptions SET notification_mode = 'all' WHERE uid = 2;");
  EXPECT_THAT(Target("SELECT uid, subscriber_count, quote(notification_mode), kind"
                     " FROM subscriptions ORDER BY uid;"),
              ::testing::ElementsAre("1|21900000|NULL|plain", "2|5|'all'|plain"));
  for (const char* refused :
       {"INSERT INTO subscriptions (uid, subscriber_count) VALUES (3, 1);",
        "UPDATE subscriptions SET notification_mode = NULL WHERE uid = 2;",
        "UPDATE subscriptions SET notification_mode = NULL, subscriber_count = 0 WHERE uid = 1;",
        "INSERT INTO subscriptions (uid, notification_mode, kind) VALUES (4, 'x', NULL);"}) {
    const ShellResult result = RunShell(target_, refused);
    EXPECT_NE(result.status, 0) << refused;
  }
  // The field with a default holds no null: NOT NULL is declared, no trigger guards it.
  EXPECT_THAT(Target("SELECT \"notnull\" FROM pragma_table_info('subscriptions')"
                     " WHERE name = 'kind';"),
              ::testing::ElementsAre("1"));
  EXPECT_THAT(Target("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'"
                     " AND sql LIKE '%kind%';"),
              ::testing::ElementsAre("0"));
}

// Every field the run makes Required over rows that hold no value for it
// (new, made Required in place, rebuilt) is named in the account with the
// count of those rows; a field a default fills is not, nor is any in the
// second run, which changes nothing.
TEST_F(ShellFilesTest, TheAccountNamesEachRequiredFieldThatKeepsNulls) {
  Make(
      "CREATE TABLE s (uid INTEGER PRIMARY KEY, mode TEXT NOT NULL, kind TEXT NOT NULL"
      " DEFAULT 'plain', other TEXT NOT NULL, price REAL NOT NULL);",
      "CREATE TABLE s (uid INTEGER PRIMARY KEY, other TEXT, price TEXT);"
      "INSERT INTO s VALUES (1, NULL, '1.5'), (2, 'a', NULL), (3, NULL, NULL), (4, 'b', '2');");
  const CommandResult first = Update();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  const std::regex warning(
      R"re(\{"action": "notSet", "object": "field", "table": "s", "name": "([a-z]+)", "count": ([0-9]+), "text": "([^"]*)"\})re");
  std::vector<std::string> named;
  for (std::sregex_iterator it(first.out.begin(), first.out.end(), warning), end; it != end; ++it) {
    named.push_back((*it)[1].str() + " " + (*it)[2].str());
    EXPECT_THAT((*it)[3].str(), ::testing::HasSubstr("The field " + (*it)[1].str() +
                                                     " of table s keeps its null values in " +
                                                     (*it)[2].str() + " records"));
  }
  EXPECT_THAT(named, ::testing::UnorderedElementsAre("mode 4", "other 2", "price 2"));
  EXPECT_THAT(Target("SELECT count(*) FROM s WHERE mode IS NULL OR kind IS NULL;"),
              ::testing::ElementsAre("4"));
  ExpectConverges();
  const CommandResult again = Update();
  EXPECT_THAT(again.out, ::testing::HasSubstr("\"warnings\": []"));
  ExpectFileSound("after the runs");
}

// Once no row holds a null, a later rebuild declares the field NOT NULL in
// the table itself and the guard goes.
TEST_F(ShellFilesTest, ARequiredFieldWithoutNullsIsDeclaredNotNull) {
  Make("CREATE TABLE s (uid INTEGER PRIMARY KEY, mode TEXT NOT NULL, n INT DEFAULT 2);",
       "CREATE TABLE s (uid INTEGER PRIMARY KEY, mode TEXT, n INT DEFAULT 1);"
       "INSERT INTO s VALUES (1, 'a', 1), (2, 'b', 2);");
  ExpectConverges();
  ExpectDeclaredAsReference();
  EXPECT_THAT(Target("SELECT count(*) FROM sqlite_schema WHERE type = 'trigger';"),
              ::testing::ElementsAre("0"));
  EXPECT_THAT(Target("SELECT uid, mode, n FROM s ORDER BY uid;"),
              ::testing::ElementsAre("1|a|1", "2|b|2"));
}

// Defaults and NOT NULL added to and taken from existing fields.
TEST_F(ShellFilesTest, DefaultsAndNotNullOfExistingFieldsFollowTheReference) {
  Make(
      "CREATE TABLE g (id INTEGER PRIMARY KEY, score NUMERIC DEFAULT 0 NOT NULL, a TEXT,"
      " b TEXT NOT NULL DEFAULT '', c REAL DEFAULT (julianday('now')), d INT NOT NULL);",
      "CREATE TABLE g (id INTEGER PRIMARY KEY, score NUMERIC NOT NULL, a TEXT DEFAULT 'x',"
      " b TEXT, c REAL, d INT);"
      "INSERT INTO g VALUES (1, 10, 'p', 'q', 2.5, 4), (2, 20.5, NULL, 'r', NULL, 5);");
  const auto before = Target("SELECT quote(score), quote(a), quote(b), quote(c), d FROM g;");
  ExpectConverges();
  ExpectDeclaredAsReference();
  EXPECT_EQ(Target("SELECT quote(score), quote(a), quote(b), quote(c), d FROM g;"), before);
  Target("INSERT INTO g (id, d) VALUES (3, 6);");
  EXPECT_THAT(Target("SELECT score, quote(a), quote(b), c > 2400000, d FROM g WHERE id = 3;"),
              ::testing::ElementsAre("0|NULL|''|1|6"));
}

// Two tables with the same UNIQUE constraint, both rebuilt in one run: each
// keeps its constraint as declared, and no index name meets another.
TEST_F(ShellFilesTest, TwoTablesWithTheSameUniqueColumnsAreRebuiltInOneRun) {
  Make(
      "CREATE TABLE items (id INTEGER PRIMARY KEY, libraryID INT NOT NULL, key TEXT NOT NULL,"
      " v TEXT DEFAULT 'n', UNIQUE (libraryID, key));"
      "CREATE TABLE collections (id INTEGER PRIMARY KEY, libraryID INT NOT NULL,"
      " key TEXT NOT NULL, name TEXT DEFAULT 'n', code TEXT CONSTRAINT one_code UNIQUE,"
      " other TEXT UNIQUE, CONSTRAINT one_key UNIQUE (libraryID, key));",
      "CREATE TABLE items (id INTEGER PRIMARY KEY, libraryID INT NOT NULL, key TEXT NOT NULL,"
      " v TEXT DEFAULT 'o', UNIQUE (libraryID, key));"
      "CREATE TABLE collections (id INTEGER PRIMARY KEY, libraryID INT NOT NULL,"
      " key TEXT NOT NULL, name TEXT DEFAULT 'o', code TEXT CONSTRAINT one_code UNIQUE,"
      " other TEXT UNIQUE, CONSTRAINT one_key UNIQUE (libraryID, key));"
      "INSERT INTO items VALUES (1, 1, 'A', 'x'), (2, 1, 'B', 'y');"
      "INSERT INTO collections VALUES (1, 1, 'A', 'c', 'k', 'o');");
  ExpectConverges();
  ExpectDeclaredAsReference();
  EXPECT_THAT(Target("SELECT count(*) FROM sqlite_schema WHERE type = 'index'"
                     " AND sql IS NOT NULL;"),
              ::testing::ElementsAre("0"));
  EXPECT_NE(RunShell(target_, "INSERT INTO items VALUES (3, 1, 'A', 'z');").status, 0);
}

// A target of the unique-constraint test: how it holds the reference's constraints.
struct UniqueCase {
  const char* what;
  const char* target;
  bool new_tables;  // items and colls: their rows come after the run
};

std::vector<UniqueCase> UniqueCases() {
  return {
      {"new tables", "CREATE TABLE plain (id INTEGER PRIMARY KEY, c TEXT);", true},
      {"existing tables without them",
       "CREATE TABLE items (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, code TEXT,"
       " other TEXT);"
       "CREATE TABLE colls (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, other TEXT);"
       "CREATE TABLE plain (id INTEGER PRIMARY KEY, c TEXT);",
       false},
      {"indexes of their own in their place and a constraint in an index's",
       "CREATE TABLE items (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, code TEXT,"
       " other TEXT);"
       "CREATE UNIQUE INDEX one_code ON items (code);"
       "CREATE UNIQUE INDEX Unique_other ON items (other);"
       "CREATE UNIQUE INDEX one_key ON items (libraryID, key);"
       "CREATE TABLE colls (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, other TEXT UNIQUE,"
       " UNIQUE (libraryID, key));"
       "CREATE TABLE plain (id INTEGER PRIMARY KEY, c TEXT CONSTRAINT plain_c UNIQUE);",
       false},
      {"named where unnamed, of the table where at the column",
       "CREATE TABLE items (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, code TEXT,"
       " other TEXT CONSTRAINT Unique_other UNIQUE, CONSTRAINT one_code UNIQUE (code),"
       " CONSTRAINT one_key UNIQUE (libraryID, key), UNIQUE (key, other));"
       "CREATE TABLE colls (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, other TEXT,"
       " UNIQUE (other), CONSTRAINT Unique_libraryID_key UNIQUE (libraryID, key));"
       "CREATE TABLE plain (id INTEGER PRIMARY KEY, c TEXT);"
       "CREATE UNIQUE INDEX plain_c ON plain (c);",
       false},
  };
}

// Each insert breaks one of the unique-constraint test's constraints.
void ExpectUniqueConstraintsHold(const std::string& target) {
  for (const char* refused :
       {"INSERT INTO items VALUES (9, 1, 'A', 'x', 'y');",
        "INSERT INTO items VALUES (8, 5, 'Z', 'c1', 'y');",
        "INSERT INTO items VALUES (7, 5, 'Y', 'x', 'o1');",
        "INSERT INTO colls VALUES (9, 1, 'A', 'o9');",
        "INSERT INTO colls VALUES (8, 5, 'Z', 'o1');", "INSERT INTO plain VALUES (9, 'a');"}) {
    EXPECT_NE(RunShell(target, refused).status, 0) << refused;
  }
}

// UNIQUE constraints arrive as the reference declares them, at their column
// or among the table's constraints, named or not, in a new table as in an
// existing one, in the place of an index of its own and the other way round;
// the rows stay and the constraints hold.
TEST_F(ShellFilesTest, UniqueConstraintsEndAsDeclared) {
  const char* const reference =
      "CREATE TABLE items (id INTEGER PRIMARY KEY, libraryID INT, key TEXT,"
      " code TEXT CONSTRAINT one_code UNIQUE, other TEXT UNIQUE,"
      " CONSTRAINT one_key UNIQUE (libraryID, key), UNIQUE (key, other));"
      "CREATE TABLE colls (id INTEGER PRIMARY KEY, libraryID INT, key TEXT, other TEXT UNIQUE,"
      " UNIQUE (libraryID, key));"
      "CREATE TABLE plain (id INTEGER PRIMARY KEY, c TEXT);"
      "CREATE UNIQUE INDEX plain_c ON plain (c);";
  const std::string plain_rows = "INSERT INTO plain VALUES (1, 'a'), (2, 'b');";
  const std::string other_rows =
      "INSERT INTO items VALUES (1, 1, 'A', 'c1', 'o1'), (2, 1, 'B', 'c2', 'o2');"
      "INSERT INTO colls VALUES (1, 1, 'A', 'o1'), (2, 2, 'A', 'o2');";
  for (const UniqueCase& c : UniqueCases()) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    reference_ = dir.File("ref.db");
    target_ = dir.File("app.db");
    Make(reference, c.target + plain_rows + (c.new_tables ? "" : other_rows));
    ExpectConverges();
    ExpectDeclaredAsReference();
    if (c.new_tables) Target(other_rows);
    EXPECT_THAT(Target("SELECT * FROM plain ORDER BY id;"), ::testing::ElementsAre("1|a", "2|b"));
    EXPECT_THAT(Target("SELECT * FROM items ORDER BY id;"),
                ::testing::ElementsAre("1|1|A|c1|o1", "2|1|B|c2|o2"));
    ExpectUniqueConstraintsHold(target_);
  }
}

// A relation over a column the application already indexes adds no index
// of its own: the target holds the indexes the reference holds.
TEST_F(ShellFilesTest, ARelationOverAnIndexedColumnAddsNoIndex) {
  Make(
      "CREATE TABLE authors (id INTEGER PRIMARY KEY, name TEXT);"
      "CREATE TABLE books (id INTEGER PRIMARY KEY, author_id INT REFERENCES authors (id),"
      " title TEXT);"
      "CREATE INDEX books_author ON books (author_id);",
      "CREATE TABLE authors (id INTEGER PRIMARY KEY, name TEXT);"
      "CREATE TABLE books (id INTEGER PRIMARY KEY, author_id INT, title TEXT);"
      "CREATE INDEX books_author ON books (author_id);"
      "INSERT INTO authors VALUES (1, 'a');"
      "INSERT INTO books VALUES (1, 1, 't'), (2, NULL, 'u');");
  ExpectConverges();
  ExpectDeclaredAsReference();
  EXPECT_THAT(Target("SELECT name FROM sqlite_schema WHERE type = 'index'"
                     " AND tbl_name NOT LIKE 'MSys%' ORDER BY name;"),
              ::testing::ElementsAre("books_author"));
  EXPECT_NE(
      RunShell(target_, "PRAGMA foreign_keys = ON; INSERT INTO books VALUES (3, 9, 'v');").status,
      0);
}

// Declarations that a careless writer breaks, written back as declared
// while the table is rebuilt around them: a quoted type name stays one
// column, a default keeps its parentheses, every name and the index named
// "" are kept.
TEST_F(ShellFilesTest, HostileDeclarationsAreWrittenBackAsDeclared) {
  const std::string table = R"sql(CREATE TABLE "odd ""name""" (
  id INTEGER PRIMARY KEY,
  a "INT, evil INT)--" NOT NULL DEFAULT 0,
  b NUMERIC(10,2) DEFAULT (1 + 2),
  c REAL%s,
  d DATETIME DEFAULT (julianday('now')),
  e,
  [f g] `my type` (5) DEFAULT 'x''y',
  "h)" VARCHAR ( 20 ) CONSTRAINT "no ) here" CHECK ("h)" <> ')--')%s);
CREATE INDEX "ix ""q""" ON "odd ""name""" (b DESC);
)sql";
  auto declare = [&](const char* c_default, const char* added) {
    std::string sql = table;
    sql.replace(sql.find("%s"), 2, c_default);
    sql.replace(sql.find("%s"), 2, added);
    return sql;
  };
  Make(declare("", ",\n  later TEXT DEFAULT (strftime('%Y', 'now'))") +
           "CREATE INDEX \"\" ON \"odd \"\"name\"\"\" (c);",
       declare(" DEFAULT 1", "") +
           "INSERT INTO \"odd \"\"name\"\"\" (id, a, b, c, e, [f g], \"h)\")"
           " VALUES (1, '7', 2.5, 3, x'01', 'q', 'r'), (2, 8, '1.10', NULL, 'e', NULL, NULL);");
  const std::string rows =
      "SELECT id, quote(a), quote(b), quote(c), quote(e), quote([f g]), quote(\"h)\")"
      " FROM \"odd \"\"name\"\"\" ORDER BY id;";
  const auto before = Target(rows);
  ExpectConverges();
  ExpectDeclaredAsReference();
  EXPECT_EQ(Target(rows), before);
  EXPECT_THAT(Target("SELECT count(*) FROM pragma_table_info('odd \"name\"');"),
              ::testing::ElementsAre("9"));
  EXPECT_THAT(Target("SELECT quote(name) FROM sqlite_schema WHERE type = 'index'"
                     " AND tbl_name = 'odd \"name\"' ORDER BY name;"),
              ::testing::ElementsAre("''", "'ix \"q\"'"));
  // The constraints written back still hold.
  EXPECT_NE(
      RunShell(target_, "INSERT INTO \"odd \"\"name\"\"\" (id, \"h)\") VALUES (3, ')--');").status,
      0);
  EXPECT_NE(RunShell(target_, "INSERT INTO \"odd \"\"name\"\"\" (id, a) VALUES (4, NULL);").status,
            0);
}

// Every field whose type stays keeps every value as stored, whatever the
// rebuild around it does: another field converted, one added in the
// middle, a default changed. One column per declaration, one row per value.
TEST_F(ShellFilesTest, EveryFieldWhoseTypeStaysKeepsItsValuesAsStored) {
  const std::vector<std::string> declarations = {"INTEGER",     "INT",           "TINYINT",
                                                 "SMALLINT",    "BIGINT",        "UNSIGNED BIG INT",
                                                 "LONG",        "REAL",          "DOUBLE",
                                                 "FLOAT",       "SINGLE",        "CURRENCY",
                                                 "NUMERIC",     "NUMERIC(10,2)", "DECIMAL(5,1)",
                                                 "BOOLEAN",     "BIT",           "DATE",
                                                 "DATETIME",    "TIMESTAMP",     "TEXT",
                                                 "VARCHAR(10)", "CHAR(3)",       "CLOB",
                                                 "MEMO",        "BLOB",          "",
                                                 "STRING",      "JSON",          "GUID",
                                                 "\"my type\"", "VARBINARY(4)"};
  const std::vector<std::string> values = {"1",
                                           "-0.0",
                                           "1.5",
                                           "3.0",
                                           "9223372036854775807",
                                           "'12'",
                                           "'12.0'",
                                           "' 7 '",
                                           "'abc'",
                                           "''",
                                           "'a text longer than ten'",
                                           "x'00ff'",
                                           "NULL",
                                           "'2017-02-21T18:04:12Z'",
                                           "'ñ'",
                                           "1e300",
                                           "'-1'"};
  std::string columns;
  for (size_t i = 0; i < declarations.size(); ++i) {
    columns += ", c" + std::to_string(i) + " " + declarations[i];
  }
  std::string rows;
  for (size_t r = 0; r < values.size(); ++r) {
    rows += "INSERT INTO t VALUES (" + std::to_string(r + 1) + ", " + values[r];
    for (size_t i = 0; i < declarations.size(); ++i) rows += ", " + values[r];
    rows += ", 'x');\n";
  }
  Make("CREATE TABLE t (id INTEGER PRIMARY KEY, conv INTEGER, added TEXT DEFAULT 'new'" + columns +
           ", tail TEXT DEFAULT 'changed');",
       "CREATE TABLE t (id INTEGER PRIMARY KEY, conv TEXT" + columns + ", tail TEXT);" + rows);
  std::string quoted = "SELECT id";
  for (size_t i = 0; i < declarations.size(); ++i) {
    quoted += ", quote(c" + std::to_string(i) + ")";
  }
  quoted += ", quote(tail) FROM t ORDER BY id;";
  const auto before = Target(quoted);
  ASSERT_EQ(before.size(), values.size());
  ExpectConverges();
  ExpectDeclaredAsReference();
  EXPECT_EQ(Target(quoted), before);
  EXPECT_THAT(Target("SELECT DISTINCT added FROM t;"), ::testing::ElementsAre("new"));
}

// A new table takes the reference's declarations: a key declared without
// NOT NULL gains none, a quoted type and a default in parentheses stay.
TEST_F(ShellFilesTest, ANewTableIsDeclaredAsTheReferenceDeclaresIt) {
  Make(
      "CREATE TABLE g (guid VARCHAR PRIMARY KEY, n \"INT, evil INT)--\" DEFAULT (1 + 1));"
      "CREATE TABLE h (id INTEGER PRIMARY KEY, x, y REAL NOT NULL DEFAULT 0);"
      "CREATE TABLE k (a INT NOT NULL, b TEXT, PRIMARY KEY (a, b));",
      "CREATE TABLE other (z);");
  ExpectConverges();
  ExpectDeclaredAsReference();
  Target("INSERT INTO h (x) VALUES ('v'); INSERT INTO g (n) VALUES (5);");
  EXPECT_THAT(Target("SELECT quote(guid), n FROM g;"), ::testing::ElementsAre("NULL|5"));
}

}  // namespace
}  // namespace dbupdate
