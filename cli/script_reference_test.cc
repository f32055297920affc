// A reference kept as a .sql file, end to end: the sqlite3 shell writes the
// schema listing and the dump an application's programmer keeps, the real
// command brings a target into line with it, and SQLite's own pragmas judge
// the result against a database the shell made from the same statements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/command_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"
#include "tests/support/schema_snapshot.h"
#include "tests/support/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using testing::CommandResult;
using testing::RunCommand;

constexpr const char* kSchema =
    "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT "
    "COLLATE NOCASE NOT NULL,"
    " email TEXT, CHECK (length(name) > 0));"
    "CREATE TABLE orders (id INTEGER PRIMARY KEY, user_id INT REFERENCES users "
    "(id),"
    " total NUMERIC(10,2));"
    "CREATE INDEX orders_user ON orders (user_id);"
    "CREATE UNIQUE INDEX users_email ON users (lower(email)) WHERE email IS "
    "NOT NULL;"
    "CREATE VIEW big AS SELECT id, total FROM orders WHERE total > 100;"
    "CREATE TRIGGER users_named AFTER UPDATE OF name ON users BEGIN"
    " UPDATE orders SET total = total WHERE user_id = new.id; END;"
    "INSERT INTO users (name) VALUES ('first');";

constexpr const char* kTarget =
    "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO users (name) VALUES ('a'), ('b');";

std::set<std::string> FolderFiles(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

int JsonNumber(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + key + "\": (-?[0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

struct Listing {
  const char* name;
  const char* command;  // the shell's command that writes the file; "": the schema as written
  const char* schema;
};

class ScriptReference : public ::testing::TestWithParam<Listing> {
 protected:
  ScriptReference()
      : made_(dir_.File("made.db")),
        script_(scripts_.File("Schema.SQL")),
        target_(dir_.File("target.db")) {}
  testing::TempDir dir_;
  testing::TempDir scripts_;  // the script alone, to see that nothing lands beside it
  std::string made_;
  std::string script_;
  std::string target_;
};

// What a run takes from the file is what SQLite made of it.
TEST_P(ScriptReference, IsTheDatabaseItsStatementsMake) {
  const Listing& listing = GetParam();
  testing::MakeWithShell(made_, listing.schema);
  std::string script = listing.schema;
  if (*listing.command) {
    const testing::ShellResult written = testing::RunShell(made_, listing.command);
    ASSERT_EQ(written.status, 0) << written.err;
    script = written.out;
  }
  Write(script_, script);
  // The shell's own reading of the script is the oracle: a listing keeps
  // texts such as the comment .schema writes into a view, and so must we.
  // The shell cannot read back the table SQLite keeps for AUTOINCREMENT,
  // which a run passes over.
  const std::string expected = dir_.File("expected.db");
  testing::MakeWithShell(
      expected,
      std::regex_replace(script, std::regex("CREATE TABLE sqlite_sequence\\([^)]*\\);"), ""));
  testing::MakeWithShell(target_, kTarget);
  const auto files = FolderFiles(scripts_.path().string());

  const CommandResult first = RunCommand({"--json", script_, target_});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(
      testing::LinesDifference(testing::NativeSchema(expected), testing::NativeSchema(target_)),
      "");
  EXPECT_EQ(testing::QueryFile(target_, "SELECT id, name FROM users ORDER BY id"),
            (std::vector<std::string>{"1|a", "2|b"}));
  EXPECT_EQ(testing::FileProblems(target_), std::vector<std::string>{});
  EXPECT_EQ(FolderFiles(scripts_.path().string()), files);

  const CommandResult second = RunCommand({"--check", script_, target_});
  EXPECT_EQ(second.status, 0) << second.out << second.err;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ScriptReference,
    ::testing::Values(Listing{"Schema", ".schema", kSchema}, Listing{"Dump", ".dump", kSchema},
                      Listing{"HeaderNumbersAsWritten", "",
                              "-- the application's schema, version 12\n"
                              "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);\n"
                              "PRAGMA user_version = 12; PRAGMA application_id = 77;\n"},
                      Listing{"SchemaWithAVirtualTable", ".schema",
                              "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);"
                              "CREATE VIRTUAL TABLE users_search USING fts5(name,"
                              " content = 'users', content_rowid = 'id');"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Fault {
  const char* name;
  const char* script;
  const char* text;  // what the error says after the file's name
};

class ScriptFault : public ::testing::TestWithParam<Fault> {};

// Nothing of a run happens, and nothing is written anywhere the statement
// names: the target stays as it was.
TEST_P(ScriptFault, IsError8942NamingTheLineAndTheTargetStaysAsItWas) {
  testing::TempDir dir;
  const std::string script = dir.File("reference.sql");
  const std::string target = dir.File("target.db");
  Write(script, GetParam().script);
  testing::MakeWithShell(target, kTarget);
  const auto before = testing::FileContent(target);
  const auto files = FolderFiles(dir.path().string());

  const CommandResult run = RunCommand({"--json", script, target});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(JsonNumber(run.out, "number"), 8942) << run.out;
  EXPECT_NE(run.out.find("The reference SQL file " + script + GetParam().text), std::string::npos)
      << run.out;
  EXPECT_EQ(testing::FileContent(target), before);
  EXPECT_EQ(FolderFiles(dir.path().string()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ScriptFault,
    ::testing::Values(Fault{"SyntaxError", "CREATE TABLE a (x);\n\nCREATE TABLEE b (y);\n",
                            ", line 3: near \\\"TABLEE\\\": syntax error (CREATE TABLEE b "
                            "(y))"},
                      Fault{"Attach", "CREATE TABLE a (x);\nATTACH 'elsewhere.db' AS other;\n",
                            ", line 2: a schema file cannot hold the statement ATTACH "
                            "'elsewhere.db' AS other"},
                      Fault{"VacuumInto", "CREATE TABLE a (x);\n  VACUUM INTO 'copy.db';",
                            ", line 2: a schema file cannot hold the statement VACUUM INTO "
                            "'copy.db'"},
                      Fault{"ExtensionInARow",
                            "CREATE TABLE a (x);\n/* rows */\nINSERT INTO a SELECT "
                            "load_extension('x');",
                            ", line 3: a schema file cannot hold the statement INSERT INTO a "
                            "SELECT"},
                      Fault{"PragmaOfAnotherKind", "PRAGMA journal_mode = WAL;",
                            ", line 1: a schema file cannot hold the statement PRAGMA "
                            "journal_mode = WAL"},
                      Fault{"TransactionLeftOpen", "BEGIN;\nCREATE TABLE a (x);\n",
                            ": it ends inside a transaction that it does not commit"},
                      Fault{"NoStatement", "-- nothing yet\n", ": it holds no statement"},
                      Fault{"UnfinishedString", "CREATE TABLE a (x DEFAULT 'open);",
                            ": Syntax error in SQL definition at line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dbupdate
