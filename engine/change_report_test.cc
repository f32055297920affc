// The change list and the warnings a synchronisation reports, kind by kind,
// each from a fixture that causes it.
#include "engine/change_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/settings.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

// "action object table.name [count]", as the JSON document names them.
std::string Entry(ChangeAction action, ChangeObject object, const std::string& table,
                  const std::string& name, const std::optional<int64_t>& count) {
  // Table and view entries carry their own name in both places, so a deleted table Old with two
  // rows reads "deleted table Old.Old 2".
  std::string text = std::string(ActionName(action)) + " " + std::string(ObjectName(object)) + " " +
                     table + "." + name;
  if (count) text += " " + std::to_string(*count);
  return text;
}

std::vector<std::string> Entries(const std::vector<Change>& changes) {
  std::vector<std::string> entries;
  for (const Change& c : changes)
    entries.push_back(Entry(c.action, c.object, c.table, c.name, c.count));
  return entries;
}

std::vector<std::string> Entries(const std::vector<Warning>& warnings) {
  std::vector<std::string> entries;
  for (const Warning& w : warnings)
    entries.push_back(Entry(w.action, w.object, w.table, w.name, w.count));
  return entries;
}

// One pair of schemas and what its run must report: the reference is what the target is brought
// to, and the policy decides what happens to rows that stand in the way.
struct Case {
  const char* what;
  const char* reference_sql;
  const char* target_sql;
  int32_t policy;
  std::vector<std::string> changes;   // the whole list, in order
  std::vector<std::string> warnings;  // the whole list, in order
};

// The foreign key has no name here; the expected entries list it under the foreign table, as C.PC.
const char* const kParentChild =
    "CREATE TABLE P(id INTEGER PRIMARY KEY);"
    "CREATE TABLE C(id INTEGER PRIMARY KEY, p INTEGER REFERENCES P(id));";
// Read against kParentChild, the first row of C finds its parent, the second points to a P 7 that
// does not exist, and the third refers to nothing, its value being null.
const char* const kParentChildRows =
    "INSERT INTO P VALUES (1); INSERT INTO C VALUES (1, 1), (2, 7), (3, NULL);";

// Counts tell how much an entry touches: deleting T.x gives 2 although the table has 3 rows, since
// one value is null. Under auto deletion a new relation first removes the orphan (2, 7) and keeps
// (3, NULL), so "deleted records C.PC 1" comes before "added relation C.PC"; under dbuNoCreate no
// record is deleted and the relation becomes a warning. Of two new Required fields over three old
// rows, T.b warns with 3, while T.c has a default to fill them and draws no warning.
const std::vector<Case> kCases = {
    {"a new table",
     "CREATE TABLE T(a INT); CREATE TABLE N(x INT);",
     "CREATE TABLE T(a INT);",
     dbuAutoDeletion,
     {"added table N.N"},
     {}},
    {"an obsolete table with rows",
     "CREATE TABLE T(a INT);",
     "CREATE TABLE T(a INT); CREATE TABLE Old(x INT); INSERT INTO Old VALUES (1), (2);",
     dbuAutoDeletion,
     {"deleted table Old.Old 2"},
     {}},
    {"a new field",
     "CREATE TABLE T(a INT, b TEXT);",
     "CREATE TABLE T(a INT);",
     dbuAutoDeletion,
     {"added field T.b"},
     {}},
    {"an obsolete field counts its values",
     "CREATE TABLE T(a INT);",
     "CREATE TABLE T(a INT, x TEXT); INSERT INTO T VALUES (1, 'a'), (2, NULL), (3, 'c');",
     dbuAutoDeletion,
     {"deleted field T.x 2"},
     {}},
    {"a field of another type",
     "CREATE TABLE T(a INT, p REAL);",
     "CREATE TABLE T(a INT, p TEXT); INSERT INTO T VALUES (1, '2.5');",
     dbuAutoDeletion,
     {"rebuilt field T.p"},
     {}},
    {"a field spelled in other letter case",
     "CREATE TABLE T(a INT, name TEXT);",
     "CREATE TABLE T(a INT, Name TEXT);",
     dbuAutoDeletion,
     {"renamed field T.name"},
     {}},
    {"a table spelled in other letter case",
     "CREATE TABLE Orders(a INT);",
     "CREATE TABLE orders(a INT);",
     dbuAutoDeletion,
     {"renamed table Orders.Orders"},
     {}},
    {"a new index",
     "CREATE TABLE T(a INT); CREATE INDEX ix ON T(a);",
     "CREATE TABLE T(a INT);",
     dbuAutoDeletion,
     {"added index T.ix"},
     {}},
    {"an obsolete index",
     "CREATE TABLE T(a INT);",
     "CREATE TABLE T(a INT); CREATE INDEX ix ON T(a);",
     dbuAutoDeletion,
     {"deleted index T.ix"},
     {}},
    {"a new key over nulls under auto",
     "CREATE TABLE T(a INT, b TEXT, CONSTRAINT PrimaryKey PRIMARY KEY(a));",
     "CREATE TABLE T(a INT, b TEXT); INSERT INTO T VALUES (1, 'x'), (NULL, 'y');",
     dbuAutoDeletion,
     {"changed field T.a", "deleted records T.PrimaryKey 1", "added index T.PrimaryKey"},
     {}},
    {"a new relation over orphans under auto",
     kParentChild,
     "CREATE TABLE P(id INTEGER PRIMARY KEY); CREATE TABLE C(id INTEGER PRIMARY KEY, p INTEGER);"
     "INSERT INTO P VALUES (1); INSERT INTO C VALUES (1, 1), (2, 7), (3, NULL);",
     dbuAutoDeletion,
     {"deleted records C.PC 1", "added relation C.PC"},
     {}},
    {"an obsolete relation",
     "CREATE TABLE P(id INTEGER PRIMARY KEY); CREATE TABLE C(id INTEGER PRIMARY KEY, p INTEGER);",
     kParentChild,
     dbuAutoDeletion,
     {"deleted relation C.PC"},
     {}},
    {"a unique index over duplicates is left out",
     "CREATE TABLE T(a INT); CREATE UNIQUE INDEX ux ON T(a);",
     "CREATE TABLE T(a INT); INSERT INTO T VALUES (1), (1);",
     dbuAutoDeletion,
     {},
     {"notCreated index T.ux"}},
    {"a relation left out under nocreate",
     kParentChild,
     "CREATE TABLE P(id INTEGER PRIMARY KEY); CREATE TABLE C(id INTEGER PRIMARY KEY, p INTEGER);"
     "INSERT INTO P VALUES (1); INSERT INTO C VALUES (1, 1), (2, 7), (3, NULL);",
     dbuNoCreate,
     {},
     {"notCreated relation C.PC"}},
    {"a key left out under nocreate",
     "CREATE TABLE T(a INT, CONSTRAINT PrimaryKey PRIMARY KEY(a));",
     "CREATE TABLE T(a INT); INSERT INTO T VALUES (NULL);",
     dbuNoCreate,
     {"changed field T.a"},
     {"notCreated index T.PrimaryKey", "notSet field T.a 1"}},
    {"Required over nulls",
     "CREATE TABLE T(a INT, b TEXT NOT NULL);",
     "CREATE TABLE T(a INT, b TEXT); INSERT INTO T VALUES (1, NULL), (2, 'x'), (3, NULL);",
     dbuAutoDeletion,
     {"changed field T.b"},
     {"notSet field T.b 2"}},
    {"a new Required field over old rows",
     "CREATE TABLE T(a INT, b TEXT NOT NULL, c TEXT NOT NULL DEFAULT 'd');",
     "CREATE TABLE T(a INT); INSERT INTO T VALUES (1), (2), (3);",
     dbuAutoDeletion,
     {"added field T.b", "added field T.c"},
     {"notSet field T.b 3"}},
    {"a rebuilt field made Required over nulls",
     "CREATE TABLE T(a INT, b REAL NOT NULL);",
     "CREATE TABLE T(a INT, b TEXT); INSERT INTO T VALUES (1, NULL), (2, '2.5');",
     dbuAutoDeletion,
     {"rebuilt field T.b"},
     {"notSet field T.b 1"}},
    {"Required where no null stands in the way",
     "CREATE TABLE T(a INT, b TEXT NOT NULL);",
     "CREATE TABLE T(a INT, b TEXT); INSERT INTO T VALUES (1, 'y'), (2, 'x');",
     dbuAutoDeletion,
     {"changed field T.b"},
     {}},
    {"AllowZeroLength left as it is",
     "CREATE TABLE T(a INT, z TEXT CHECK (z <> ''));",
     "CREATE TABLE T(a INT, z TEXT);",
     dbuAutoDeletion,
     {},
     {"notSynchronised field T.z"}},
    {"a table declared otherwise",
     "CREATE TABLE T(a INT, b TEXT, PRIMARY KEY(a)) WITHOUT ROWID;",
     "CREATE TABLE T(a INT, b TEXT, PRIMARY KEY(a));",
     dbuAutoDeletion,
     {"rebuilt table T.T"},
     {}},
    {"a new view and an obsolete trigger",
     "CREATE TABLE T(a INT); CREATE VIEW v AS SELECT a FROM T;",
     "CREATE TABLE T(a INT); CREATE TRIGGER tr AFTER INSERT ON T BEGIN SELECT 1; END;",
     dbuAutoDeletion,
     {"deleted trigger T.tr", "added view v.v"},
     {}},
    {"a view defined otherwise is made again",
     "CREATE TABLE T(a INT, b INT); CREATE VIEW v AS SELECT b FROM T;",
     "CREATE TABLE T(a INT, b INT); CREATE VIEW v AS SELECT a FROM T;",
     dbuAutoDeletion,
     {"deleted view v.v", "added view v.v"},
     {}},
    {"a default on one side only",
     "CREATE TABLE T(a INT, d INT DEFAULT 5);",
     "CREATE TABLE T(a INT, d INT);",
     dbuAutoDeletion,
     {"rebuilt field T.d"},
     {}},
};

// Runs the engine once for each case and compares both lists in full, so an entry too many, too
// few or out of order fails it.
TEST(ChangeReportTest, EachKindOfEntryComesFromTheStepThatMakesIt) {
  for (const Case& c : kCases) {
    testing::EngineFixture fixture;
    fixture.MakeFiles(c.reference_sql, c.target_sql);
    fixture.link().SetPolicy(c.policy);
    // The warning box of a left-out object.
    if (c.policy == dbuNoCreate) fixture.host().AnswerMessageBox(kMbResultOk);
    fixture.Run();
    // EXPECT lets the loop go on after a failure, and c.what tells which case it was.
    EXPECT_EQ(Entries(fixture.link().changes()), c.changes) << c.what;
    EXPECT_EQ(Entries(fixture.link().warnings()), c.warnings) << c.what;
  }
}

// The old text is the bare type because p had no default, rule or Required before; the new one
// adds NOT NULL and then DEFAULT, in the order FieldDeclaration writes them.
TEST(ChangeReportTest, ARebuiltFieldCarriesItsOldAndNewDeclarations) {
  testing::EngineFixture fixture;
  fixture.MakeFiles("CREATE TABLE T(a INT, p VARCHAR(20) NOT NULL DEFAULT 'n');",
                    "CREATE TABLE T(a INT, p INT);");
  fixture.Run();
  // Stops the test unless there is exactly one entry, as the next line reads the first one without
  // a check of its own.
  ASSERT_EQ(fixture.link().changes().size(), 1u);
  const Change& rebuilt = fixture.link().changes()[0];
  EXPECT_EQ(rebuilt.old_declaration, "INT");
  EXPECT_EQ(rebuilt.new_declaration, "VARCHAR(20) NOT NULL DEFAULT 'n'");
  // A rebuild is not among the actions DestroysData takes for a loss, so this holds whatever count
  // the entry has.
  EXPECT_FALSE(rebuilt.DestroysData());
}

// Field b goes from TEXT to VARCHAR(10), so the index over it is deleted and added again around
// the rebuild. The deleted entry must still say b, which is what FieldNameAsStored is for, and
// keep DESC on the right field.
TEST(ChangeReportTest, AnIndexOverARebuiltFieldIsListedByTheFieldsItHad) {
  testing::EngineFixture fixture;
  fixture.MakeFiles("CREATE TABLE T(a INT, b VARCHAR(10)); CREATE INDEX ix ON T(b DESC, a);",
                    "CREATE TABLE T(a INT, b TEXT); CREATE INDEX ix ON T(b DESC, a);");
  fixture.Run();
  std::vector<std::string> indexes;
  for (const Change& change : fixture.link().changes()) {
    if (change.object != ChangeObject::kIndex) continue;
    // Both declarations are joined with spaces even when one is empty: the deletion therefore ends
    // in a space, and the addition has two before its bracket.
    indexes.push_back(std::string(ActionName(change.action)) + " " + change.old_declaration + " " +
                      change.new_declaration);
  }
  EXPECT_EQ(indexes, (std::vector<std::string>{"deleted (b DESC, a) ", "added  (b DESC, a)"}));
}

TEST(ChangeReportTest, DataIsDestroyedOnlyWhereRowsOrValuesGo) {
  struct Destroying {
    ChangeAction action;
    ChangeObject object;
    std::optional<int64_t> count;
    bool destroys;
  };
  // Each element names its type, as a loop over bare braces could not deduce one.
  for (const Destroying& d : {
           // The count is looked at first: a deleted table with 3 rows loses data, one with 0 does
           // not, nor does a field without a count. Then the kind decides: an index with a count
           // of 5 and a rebuilt field with 9 destroy nothing, while nulled and cut values do.
           Destroying{ChangeAction::kDeleted, ChangeObject::kTable, 3, true},
           Destroying{ChangeAction::kDeleted, ChangeObject::kTable, 0, false},
           Destroying{ChangeAction::kDeleted, ChangeObject::kField, 1, true},
           Destroying{ChangeAction::kDeleted, ChangeObject::kField, std::nullopt, false},
           Destroying{ChangeAction::kDeleted, ChangeObject::kRecords, 2, true},
           Destroying{ChangeAction::kDeleted, ChangeObject::kIndex, 5, false},
           Destroying{ChangeAction::kNulled, ChangeObject::kValues, 4, true},
           Destroying{ChangeAction::kCut, ChangeObject::kValues, 1, true},
           Destroying{ChangeAction::kRebuilt, ChangeObject::kField, 9, false},
       }) {
    const Change change = MakeChange(d.action, d.object, "T", "n", d.count);
    EXPECT_EQ(change.DestroysData(), d.destroys)
        << ActionName(d.action) << " " << ObjectName(d.object);
  }
}

// The first run has work to do; the second starts from two files of one schema and must find none.
TEST(ChangeReportTest, TheSecondRunOfTheSameFilesReportsNothing) {
  testing::EngineFixture fixture;
  // C has q where the reference has p, so there is at least a field to change. The std::string is
  // needed because two character pointers cannot be added.
  fixture.MakeFiles(kParentChild, std::string("CREATE TABLE P(id INTEGER PRIMARY KEY);"
                                              "CREATE TABLE C(id INTEGER PRIMARY KEY, q TEXT);") +
                                      kParentChildRows);
  fixture.Run();
  // Shows that a run with differences does fill the list; without this, an engine that reports
  // nothing at all would pass the checks below.
  EXPECT_FALSE(fixture.link().changes().empty());
  testing::EngineFixture again;
  again.MakeFiles(kParentChild, kParentChild);
  again.Run();
  EXPECT_TRUE(again.link().changes().empty());
  EXPECT_TRUE(again.link().warnings().empty());
}

}  // namespace
}  // namespace dbupdate::engine
