// What SQLite files declare beyond fields and keys (partial and expression
// indexes, collations, CHECKs, generated columns, table options), brought
// into line end to end: files made by the sqlite3 shell, the real command,
// and SQLite's own pragmas as the judge of the result.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dbupdate/counters.h"
#include "tests/support/command_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using testing::CommandResult;
using testing::RunCommand;

// One parameter of the Declarations tests: two SQL scripts for the sqlite3 shell, from which the
// test builds both files, and a query that checks the target's data.
struct Case {
  // Becomes the last part of the test's name, so it may hold only ASCII letters, digits and
  // underscores and must not occur twice in one array.
  const char* name;
  const char* target;     // statements, rows included
  const char* reference;  // statements
  // The query runs on the target before and after the first update, so it can name only tables and
  // columns that exist both times; StrictTableGainsAReal, for one, leaves out the new value
  // column.
  const char* rows;       // a query whose rows the run must keep
};

// The counters of a --json document that say a run changed something: a
// change counter above 0 or a pass counter above 1.
std::vector<std::string> Changes(const std::string& json) {
  std::vector<std::string> changes;
  // A counter missing from the document is listed too, so a counter that is renamed or no longer
  // written fails the test instead of passing as unchanged.
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    std::smatch match;
    const std::string name(kCounterNames[i]);
    if (!std::regex_search(json, match, std::regex("\"" + name + "\": (-?[0-9]+)"))) {
      changes.push_back(name + " missing");
      continue;
    }
    const bool pass = name.rfind("PassesOn", 0) == 0;
    // A pass counter rests at 1 and a change counter at 0, and a difference either way is listed:
    // a pass counter of 2 gives its name and "=2", and one of 0 is listed as well.
    if (std::stoi(match[1]) != (pass ? 1 : 0)) changes.push_back(name + "=" + match[1].str());
  }
  for (const auto& name : kObjectCounterNames) {
    std::smatch match;
    const std::string counter(name);
    if (!std::regex_search(json, match, std::regex("\"" + counter + "\": (-?[0-9]+)"))) {
      changes.push_back(counter + " missing");
    } else if (match[1] != "0") {
      changes.push_back(counter + "=" + match[1].str());
    }
  }
  return changes;
}

class Declarations : public ::testing::TestWithParam<Case> {
 protected:
  Declarations() : reference_(dir_.File("reference.db")), target_(dir_.File("target.db")) {}

  // Both runs of a test go through here with the same arguments, so a difference between them
  // comes from the state of the files. The --json option makes the output that Changes reads.
  CommandResult Update() { return RunCommand({"--json", reference_, target_}); }

  // Has to stay the first member: members are initialised in the order they are declared, and both
  // paths are made by calling File on it.
  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
};

// Updates the target once and compares it with the reference through SQLite's own description,
// then updates again. The second run catches a difference that the command would report anew each
// time although the schema already agrees.
TEST_P(Declarations, OneRunConvergesAndASecondChangesNothing) {
  const Case& c = GetParam();
  testing::MakeWithShell(reference_, c.reference);
  testing::MakeWithShell(target_, c.target);
  // Read before the first run, as the target is changed in place and its old rows could not be had
  // afterwards.
  const auto rows = testing::QueryFile(target_, c.rows);
  const auto expected = testing::NativeSchema(reference_);

  const CommandResult first = Update();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(testing::LinesDifference(expected, testing::NativeSchema(target_)), "");
  EXPECT_EQ(testing::QueryFile(target_, c.rows), rows);
  EXPECT_EQ(testing::FileProblems(target_), std::vector<std::string>{});

  const CommandResult second = Update();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  // Status 0 alone would not show needless work: a table made again with the same result leaves
  // the schema equal, and only the counters tell.
  EXPECT_EQ(Changes(second.out), std::vector<std::string>{}) << second.out;
  EXPECT_EQ(testing::LinesDifference(expected, testing::NativeSchema(target_)), "");
}

// The four rows get the ids 1 to 4 and give b a positive, a negative, a larger and a NULL value.
// Under WHERE b > 0 an index holds just the rows with 1 and 30, as a comparison with NULL is not
// true. In NewUniquePartialIndex those rows have a = 'x' and a = NULL, so the unique index can be
// made.
constexpr const char* kItems =
    "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
    "INSERT INTO items (a, b) VALUES ('x', 1), ('Y', -2), (NULL, 30), ('z', NULL);";
constexpr const char* kItemsRows = "SELECT id, a, b FROM items ORDER BY id";

// The New cases start from a table without indexes. The Changed cases keep the index's name and
// alter its definition, so comparing names alone would miss them. In ChangedCondition the rows
// have b = 1 and 20: the old index holds both, the new one, with b > 10, only the second.
// ExpressionIndexOverARebuiltTable has the same index on both sides while the table loses a column
// and gains a CHECK, so the index must still be there after the table has changed.
const Case kIndexCases[] = {
    {"NewPartialIndex", kItems,
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_b ON items (b) WHERE b > 0;",
     kItemsRows},
    {"NewExpressionIndex", kItems,
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_lower ON items (lower(a), b + 1);",
     kItemsRows},
    {"NewIndexWithCollationAndOrder", kItems,
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_ab ON items (a COLLATE NOCASE DESC, b);",
     kItemsRows},
    {"NewUniquePartialIndex", kItems,
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE UNIQUE INDEX items_ua ON items (a) WHERE b > 0;",
     kItemsRows},
    {"ChangedCondition",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "INSERT INTO items (a, b) VALUES ('x', 1), ('y', 20);"
     "CREATE INDEX items_b ON items (b) WHERE b > 0;",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_b ON items (b) WHERE b > 10;",
     kItemsRows},
    {"ChangedCollation",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "INSERT INTO items (a, b) VALUES ('x', 1);"
     "CREATE INDEX items_a ON items (a);",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_a ON items (a COLLATE NOCASE);",
     kItemsRows},
    {"ChangedColumnOrder",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "INSERT INTO items (a, b) VALUES ('x', 1);"
     "CREATE INDEX items_ab ON items (a, b);",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_ab ON items (b, a);",
     kItemsRows},
    {"ChangedSortOrder",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "INSERT INTO items (a, b) VALUES ('x', 1);"
     "CREATE INDEX items_a ON items (a);",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_a ON items (a DESC);",
     kItemsRows},
    {"ChangedExpression",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "INSERT INTO items (a, b) VALUES ('x', 1);"
     "CREATE INDEX items_e ON items (abs(b));",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE INDEX items_e ON items (b * 2);",
     kItemsRows},
    {"ObsoleteExpressionIndex",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "INSERT INTO items (a, b) VALUES ('x', 1);"
     "CREATE INDEX items_e ON items (abs(b)) WHERE a IS NOT NULL AND b < 5;",
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);", kItemsRows},
    {"ExpressionIndexOverARebuiltTable",
     "CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, a TEXT, b INT, old TEXT);"
     "INSERT INTO items (a, b, old) VALUES ('x', 1, 'o');"
     "CREATE INDEX items_e ON items (lower(a)) WHERE b > 0;",
     "CREATE TABLE items (id INTEGER NOT NULL PRIMARY KEY, a TEXT CHECK (a <> 'q'), b INT);"
     "CREATE INDEX items_e ON items (lower(a)) WHERE b > 0;",
     "SELECT id, a, b FROM items ORDER BY id"},
};

// The lambda names each test after its case, as in
// Indexes/Declarations.OneRunConvergesAndASecondChangesNothing/NewPartialIndex, so that a single
// case can be picked with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Indexes, Declarations, ::testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The values fit the rules that the cases put on this table: reading runs from 1 to 3, so reading
// > 0 and doubled < 100 hold, no sensor is NULL, and the declared types INTEGER, TEXT and INT are
// ones a STRICT table accepts. A row that broke a new rule could not be carried over.
constexpr const char* kMeters =
    "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT);"
    "INSERT INTO m (sensor, reading) VALUES ('a', 1), ('B', 2), ('c', 3);";
// Leaves out generated columns, as a case may add or change them; what is compared is the stored
// data they are computed from.
constexpr const char* kMetersRows = "SELECT id, sensor, reading FROM m ORDER BY id";

// GeneratedColumnChanges keeps the name doubled but turns reading * 2, virtual by default, into a
// stored reading * 3: for a reading of 1 the value goes from 2 to 3. kMetersRows does not ask for
// it, so the schema comparison has to catch it. TableLosesAndChangesChecks drops an unnamed CHECK
// and lowers the limit of a named one from 100 to 50. In TableGainsGeneratedColumns upper_sensor
// stands before sensor, the column it is computed from.
const Case kTableCases[] = {
    {"NewTableWithEveryDeclaration", kItems,
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, sensor TEXT COLLATE NOCASE,"
     " value REAL, twice REAL GENERATED ALWAYS AS (value * 2) VIRTUAL, label TEXT,"
     " CONSTRAINT positive CHECK (value >= 0), CHECK (label <> '')) STRICT;",
     kItemsRows},
    {"NewWithoutRowidTable", kItems,
     "CREATE TABLE items (id INTEGER PRIMARY KEY, a TEXT, b INT);"
     "CREATE TABLE kv (k TEXT NOT NULL PRIMARY KEY, v TEXT COLLATE RTRIM) WITHOUT ROWID;",
     kItemsRows},
    {"StrictTableGainsAReal",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT) STRICT;"
     "INSERT INTO m (sensor) VALUES ('a'), ('b');",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, value REAL) STRICT;",
     "SELECT id, sensor FROM m ORDER BY id"},
    {"ColumnGainsACollation", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT COLLATE NOCASE, reading INT);",
     kMetersRows},
    {"ColumnLosesItsCollation",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT COLLATE NOCASE, reading INT);"
     "INSERT INTO m (sensor, reading) VALUES ('a', 1), ('B', 2);",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT);", kMetersRows},
    {"TableGainsACheck", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " CHECK (reading > 0 AND sensor IS NOT NULL));",
     kMetersRows},
    {"TableLosesAndChangesChecks",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " CONSTRAINT small CHECK (reading < 100), CHECK (reading > -5));"
     "INSERT INTO m (sensor, reading) VALUES ('a', 1), ('B', 2);",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " CONSTRAINT small CHECK (reading < 50));",
     kMetersRows},
    {"TableGainsGeneratedColumns", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY,"
     " upper_sensor TEXT GENERATED ALWAYS AS (upper(sensor)) STORED, sensor TEXT,"
     " reading INT, doubled INT AS (reading * 2));",
     kMetersRows},
    {"GeneratedColumnChanges",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " doubled INT AS (reading * 2));"
     "INSERT INTO m (sensor, reading) VALUES ('a', 1), ('B', 2);",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " doubled INT AS (reading * 3) STORED);",
     kMetersRows},
    {"TableBecomesStrict", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT) STRICT;",
     kMetersRows},
    {"TableStopsBeingStrict",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT) STRICT;"
     "INSERT INTO m (sensor, reading) VALUES ('a', 1), ('B', 2);",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT);", kMetersRows},
    {"TableBecomesWithoutRowid",
     "CREATE TABLE kv (k TEXT NOT NULL PRIMARY KEY, v TEXT);"
     "INSERT INTO kv VALUES ('a', '1'), ('b', '2');",
     "CREATE TABLE kv (k TEXT NOT NULL PRIMARY KEY, v TEXT) WITHOUT ROWID;",
     "SELECT k, v FROM kv ORDER BY k"},
    {"KeyGainsAutoincrement", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, sensor TEXT, reading INT);",
     kMetersRows},
    {"GeneratedColumnsKeepTheirConstraints", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " doubled INT GENERATED ALWAYS AS (reading * 2) STORED NOT NULL CHECK (doubled < 100),"
     " label TEXT COLLATE NOCASE AS (upper(sensor)) CONSTRAINT short CHECK (length(label) < 9));",
     kMetersRows},
    {"GeneratedColumnGainsAConstraint",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " doubled INT AS (reading * 2));"
     "INSERT INTO m (sensor, reading) VALUES ('a', 1), ('B', 2);",
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " doubled INT AS (reading * 2) NOT NULL CHECK (doubled >= 0), CHECK (reading > 0));",
     kMetersRows},
    {"ManyDeclarationsAtOnce", kMeters,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, sensor TEXT COLLATE NOCASE,"
     " reading INT, doubled INT AS (reading * 2), CHECK (reading > 0)) STRICT;"
     "CREATE INDEX m_sensor ON m (lower(sensor)) WHERE reading > 1;",
     kMetersRows},
};

INSTANTIATE_TEST_SUITE_P(Tables, Declarations, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// t is the table the views and triggers work on, and log takes what triggers write. The two rows
// of t get the ids 1 and 2, which NoneIsLeftBrokenByADroppedColumn counts on, as it does on the
// column legacy, which its reference lacks.
constexpr const char* kShop =
    "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
    "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
    "INSERT INTO t (a, legacy) VALUES ('x', 'old'), ('y', NULL);";
constexpr const char* kShopRows = "SELECT id, a FROM t ORDER BY id";

// ViewsInTheOrderTheyDependOn drops base and makes it again after over, so over is the older of
// the two although it reads base. ReferencesNameATableWithoutItsLetterCase relies on SQLite
// matching table and column names whatever their letter case. ChangedAndObsoleteVirtualTables
// gives docs a tokenizer and boxes two more columns, and uses rowids such as 7 and 9, so that rows
// copied under new numbers from 1 would show. Its table kept differs only in spelling.
const Case kObjectCases[] = {
    {"NewViewsAndTriggers", kShop,
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "CREATE VIEW named AS SELECT id, upper(a) AS a FROM t;"
     "CREATE TRIGGER t_logged AFTER UPDATE OF a ON t BEGIN"
     " INSERT INTO log (what) VALUES (new.a); END;"
     "CREATE TRIGGER named_insert INSTEAD OF INSERT ON named BEGIN"
     " INSERT INTO t (a) VALUES (new.a); END;",
     kShopRows},
    {"ObsoleteAndChangedViewsAndTriggers",
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "INSERT INTO t (a, legacy) VALUES ('x', 'old');"
     "CREATE VIEW gone AS SELECT a FROM t;"
     "CREATE VIEW named AS SELECT id, a FROM t;"
     "CREATE TRIGGER t_logged AFTER UPDATE ON t BEGIN INSERT INTO log (what) VALUES (old.a); END;",
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "CREATE VIEW named AS SELECT id, lower(a) AS a FROM t;"
     "CREATE TRIGGER t_logged AFTER UPDATE ON t BEGIN INSERT INTO log (what) VALUES (new.a); END;",
     kShopRows},
    {"ViewsInTheOrderTheyDependOn", kShop,
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "CREATE VIEW base AS SELECT id, a FROM t;"
     "CREATE VIEW over AS SELECT a FROM base WHERE id > 1;"
     "CREATE TRIGGER over_insert INSTEAD OF INSERT ON over BEGIN"
     " INSERT INTO t (a) VALUES (new.a); END;"
     "DROP VIEW base;"
     "CREATE VIEW base AS SELECT id, a FROM t WHERE a IS NOT NULL;",
     kShopRows},
    {"ReferencesNameATableWithoutItsLetterCase",
     "CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY, name TEXT);"
     "CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY, user_id INT);"
     "INSERT INTO users (name) VALUES ('a'), ('b');"
     "INSERT INTO orders (user_id) VALUES (1), (2), (2);",
     "CREATE TABLE users (id INTEGER NOT NULL PRIMARY KEY, name TEXT);"
     "CREATE TABLE orders (id INTEGER NOT NULL PRIMARY KEY,"
     " user_id INT CONSTRAINT by_user REFERENCES Users (ID) ON DELETE CASCADE);"
     "CREATE TABLE notes (id INTEGER NOT NULL PRIMARY KEY, User_Id INT REFERENCES USERS);"
     // The index each relation keeps on its foreign table, named after it.
     "CREATE INDEX by_user ON orders (user_id); CREATE INDEX usersnotes ON notes (User_Id);",
     "SELECT id, user_id FROM orders ORDER BY id"},
    {"NewVirtualTables", kShop,
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "CREATE VIRTUAL TABLE docs USING fts5(title, body, tokenize = 'porter');"
     "CREATE VIRTUAL TABLE t_search USING fts5(a, content = 't', content_rowid = 'id');"
     "CREATE VIRTUAL TABLE old_docs USING fts4(body);"
     "CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1);"
     "CREATE VIEW found AS SELECT rowid, title FROM docs;"
     "CREATE TRIGGER t_indexed AFTER INSERT ON t BEGIN"
     " INSERT INTO t_search (rowid, a) VALUES (new.id, new.a); END;",
     kShopRows},
    {"ChangedAndObsoleteVirtualTables",
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "CREATE VIRTUAL TABLE docs USING fts5(title, body);"
     "INSERT INTO docs (rowid, title, body) VALUES (7, 'one', 'running late'), (9, 'two', 'x');"
     "CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1);"
     "INSERT INTO boxes VALUES (3, 1, 2), (5, -1, 4);"
     "CREATE VIRTUAL TABLE gone USING fts4(body); INSERT INTO gone VALUES ('z');"
     "CREATE VIRTUAL TABLE kept USING fts5(body); INSERT INTO kept VALUES ('k');",
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "CREATE VIRTUAL TABLE docs USING fts5(title, body, tokenize = 'porter');"
     "CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1, y0, y1);"
     "create virtual table \"kept\" using FTS5 (body);",
     "SELECT rowid, title, body FROM docs UNION ALL SELECT id, x0, x1 FROM boxes"
     " UNION ALL SELECT rowid, body, NULL FROM kept"},
    {"UserVersionAndApplicationId", kShop,
     "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
     "PRAGMA user_version = 7; PRAGMA application_id = 1234567;",
     kShopRows},
};

INSTANTIATE_TEST_SUITE_P(Objects, Declarations, ::testing::ValuesIn(kObjectCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A column that a trigger and a view of the target use goes with the
// reference: neither is left to fail every statement that would use it.
TEST(ViewsAndTriggers, NoneIsLeftBrokenByADroppedColumn) {
  testing::TempDir dir;
  const std::string reference = dir.File("reference.db");
  const std::string target = dir.File("target.db");
  // The triggers use legacy from two sides: t_legacy sits on t and reads it, log_legacy sits on
  // log and writes it in t. Looking only at the triggers of the table that loses the column would
  // miss the second. kept_view does not use legacy and is in the reference too, so it has to stay.
  testing::MakeWithShell(target, std::string(kShop) +
                                     "CREATE TRIGGER t_legacy AFTER UPDATE ON t BEGIN"
                                     " INSERT INTO log (what) VALUES (new.legacy); END;"
                                     "CREATE TRIGGER log_legacy AFTER INSERT ON log BEGIN"
                                     " UPDATE t SET legacy = new.what WHERE id = 1; END;"
                                     "CREATE VIEW legacy_view AS SELECT legacy FROM t;"
                                     "CREATE VIEW kept_view AS SELECT a FROM t;");
  testing::MakeWithShell(reference,
                         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT);"
                         "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
                         "CREATE VIEW kept_view AS SELECT a FROM t;");
  const CommandResult result = RunCommand({"--json", reference, target});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(
      testing::LinesDifference(testing::NativeSchema(reference), testing::NativeSchema(target)),
      "");
  // Sets off what would have broken: the UPDATE would fire t_legacy, and the INSERT into log would
  // fire log_legacy. SQLite refuses a statement whose trigger names a missing column, so a trigger
  // left behind would show here. The SELECT does the same for kept_view.
  testing::MakeWithShell(target,
                         "UPDATE t SET a = 'z'; INSERT INTO log (what) VALUES ('w');"
                         "DELETE FROM t WHERE id = 2; SELECT * FROM kept_view;");
  // The UPDATE sets a to 'z' in both rows and the DELETE takes out id 2, which leaves one row,
  // shown with | between its values.
  EXPECT_EQ(testing::QueryFile(target, "SELECT id, a FROM t ORDER BY id"),
            (std::vector<std::string>{"1|z"}));
  EXPECT_EQ(testing::FileProblems(target), std::vector<std::string>{});
}

// Two spellings of one statement are the same view or trigger: nothing is
// made again, and the target keeps its own text.
TEST(ViewsAndTriggers, ASpellingOfTheSameStatementIsNoDifference) {
  testing::TempDir dir;
  const std::string reference = dir.File("reference.db");
  const std::string target = dir.File("target.db");
  // The spelling differs in letter case, quotes, brackets, spaces and a line break, and the
  // comment after the semicolon lies outside the statement. None of this changes what the view or
  // trigger does.
  testing::MakeWithShell(target, std::string(kShop) +
                                     "create view \"named\" as select ID,\n  a from [t]; -- old\n"
                                     "CREATE TRIGGER t_logged AFTER UPDATE ON t BEGIN"
                                     " insert into log(what) values(new.a); END;");
  testing::MakeWithShell(reference, std::string(kShop) +
                                        "CREATE VIEW named AS SELECT id, a FROM t;"
                                        "CREATE TRIGGER t_logged AFTER UPDATE ON t BEGIN"
                                        " INSERT INTO log (what) VALUES (new.a); END;");
  // Taken from the target and not from the reference, because the two texts differ and the
  // target's own has to survive.
  const auto before = testing::NativeSchema(target);
  const CommandResult result = RunCommand({"--json", reference, target});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  // This is the first run, and already it must change nothing, where the Declarations tests ask
  // that of the second.
  EXPECT_EQ(Changes(result.out), std::vector<std::string>{}) << result.out;
  EXPECT_EQ(testing::NativeSchema(target), before);
}

}  // namespace
}  // namespace dbupdate
