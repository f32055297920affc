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

}  // namespace
}  // namespace dbupdate
