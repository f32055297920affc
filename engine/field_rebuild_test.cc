/*
 * Checks what becomes of the records when field definitions change. Each test gives the fixture a
 * reference and a target whose fields differ, runs the whole engine, then reads the target's
 * values, the counters or the progress texts. The cases go from plain conversion and awkward
 * names, through the bar commands for various record counts, to auto-increment fields, whose
 * numbers come from the table and which may need several cycles.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actualizador_base.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(FieldRebuildTest, ValuesArriveConvertedCutOrNullAsTheNewDefinitionsSay) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(
    CREATE TABLE "Items" ("Id" INT NOT NULL, "Qty" INT, "Code" VARCHAR(3),
      "Note" VARCHAR(30) CHECK ("Note" <> ''), CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
  )sql",
                    R"sql(
    CREATE TABLE "Items" ("Id" INT NOT NULL, "Qty" VARCHAR(10), "Code" VARCHAR(10),
      "Note" VARCHAR(20), CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
    INSERT INTO "Items" VALUES (1, '12', 'abcdef', ''), (2, 'abc', 'ab', 'x'),
      (3, NULL, NULL, NULL);
  )sql");
  EXPECT_TRUE(fixture.Run());
  // Row 1: '12' becomes the number 12, 'abcdef' is cut to the 3 characters of the new Code, and
  // the empty Note becomes null because the reference's check forbids it. Row 2: 'abc' is no
  // number, so Qty becomes null.
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "Qty", typeof("Qty"), "Code", "Note"
                                     FROM "Items" ORDER BY 1)"),
              ElementsAre("1|12|integer|abc|NULL", "2|NULL|null|ab|x", "3|NULL|null|NULL|NULL"));
  EXPECT_EQ(fixture.CounterOf(Counter::UpdatedFields), 3);
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnTables), 1);
  // Three fields, one copy of three records: the bar gets its maximum only.
  EXPECT_THAT(fixture.ProgressTextsToStage(),
              ElementsAre("Verifying previous relations...", "Verifying previous tables... ",
                          "Verifying previous tables fields...", "Verifying table 1",
                          "Changing fields data type of table 1...", "|0", "|-3",
                          "Verifying table 1", "|-2", "Verifying relations..."));
  EXPECT_THAT(fixture.TargetTableSql("Items"), Not(HasSubstr("_DBU")));
}

// The table name holds a blank and double quotes, one field is a keyword and the other begins with
// one, so a rebuild statement that left such a name unquoted would fail.
TEST(FieldRebuildTest, NamesWithBlanksQuotesAndReservedWordsAreRebuilt) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "Order ""Lines""" ("select" INT, "from x" VARCHAR(2));)sql",
                    R"sql(CREATE TABLE "Order ""Lines""" ("select" VARCHAR(9), "from x" VARCHAR(9));
                          INSERT INTO "Order ""Lines""" VALUES ('42', 'abc');)sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::UpdatedFields), 2);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "select", typeof("select"), "from x"
                                     FROM "Order ""Lines""")"),
              ElementsAre("42|integer|ab"));
}

struct BarCase {
  int rows;
  std::vector<std::string> commands;
};

// The last step is the highest multiple of 200 not above the count: 450 gives |200 and |400, while
// 2000 ends with |2000.
std::vector<std::string> Steps(int last) {
  std::vector<std::string> steps;
  for (int done = 200; done <= last; done += 200) steps.push_back("|" + std::to_string(done));
  return steps;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The bar commands of a rebuild: those of a copy record by record.
std::vector<std::string> BarCommands(const std::vector<std::string>& progress) {
  // Collecting starts after the rebuild's message and stops at the first text that is not a bar
  // command, which keeps out later ones such as the |-2 after the next table message.
  std::vector<std::string> commands;
  bool inside = false;
  for (const std::string& text : progress) {
    if (text.starts_with("Changing fields data type")) {
      inside = true;
    } else if (inside && text.starts_with("|")) {
      commands.push_back(text);
    } else if (inside) {
      break;
    }
  }
  return commands;
}

TEST(FieldRebuildTest, ProgressBarCommandsFollowTheRecordCount) {
  // The counts sit on both sides of each limit: 2 and 3 for the maximum, 2000 and 2001 for showing
  // the bar. With 450 the count does not end on a step.
  const BarCase cases[] = {
      {0, {}},
      {1, {"|0"}},
      {2, {"|0"}},
      {3, {"|0", "|-3"}},
      {450, Join({"|0", "|-450"}, Steps(450))},
      {2000, Join({"|0", "|-2000"}, Steps(2000))},
      {2001, Join({"|0", "|-2001", "|-1"}, Steps(2001))},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.rows);
    testing::EngineFixture fixture;
    fixture.MakeFiles(R"sql(CREATE TABLE "N" ("V" INT, "W" SMALLINT);)sql",
                      R"sql(CREATE TABLE "N" ("V" VARCHAR(10), "W" INT);
      WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT )sql" +
                          std::to_string(c.rows) +
                          R"sql() INSERT INTO "N" SELECT i, i FROM k;)sql");
    EXPECT_TRUE(fixture.Run());
    EXPECT_THAT(BarCommands(fixture.Progress()), ElementsAreArray(c.commands));
    // Each row starts with V equal to W, so the sum matches the count only if the two still agree
    // in every row; over no rows, sum gives null.
    EXPECT_THAT(fixture.QueryTarget(R"(SELECT count(*), sum("V" = "W") FROM "N")"),
                ElementsAre(std::to_string(c.rows) + "|" +
                            (c.rows == 0 ? std::string("NULL") : std::to_string(c.rows))));
  }
}

TEST(FieldRebuildTest, FieldBecomingAutoIncrementTakesTheTablesNumbering) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "Log" ("Id" INTEGER PRIMARY KEY, "Text" VARCHAR(20));)sql",
                    R"sql(CREATE TABLE "Log" ("Id" INT, "Text" VARCHAR(20));
    INSERT INTO "Log" VALUES (10, 'a'), (20, 'b'), (30, 'c');)sql");
  EXPECT_TRUE(fixture.Run());
  // The old 10, 20 and 30 are not carried over: the auto-increment partner is left out of the copy
  // and keeps the numbers the table gave it.
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "Text" FROM "Log" ORDER BY 2)"),
              ElementsAre("1|a", "2|b", "3|c"));
  EXPECT_EQ(fixture.CounterOf(Counter::UpdatedFields), 1);
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnTables), 1);
  // The target had no auto-increment field before, so the new one gets its bit at once and nothing
  // is deferred to another cycle.
  EXPECT_THAT(fixture.ProgressTexts(), Not(::testing::Contains("Preparing...")));
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.NonZeroCounters().size(), 4u);
}

TEST(FieldRebuildTest, AutoIncrementMovingToAnotherFieldTakesASecondCycle) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "Log" ("Old" INT, "Num" INTEGER PRIMARY KEY);)sql",
                    R"sql(CREATE TABLE "Log" ("Old" INTEGER PRIMARY KEY, "Num" INT);
    INSERT INTO "Log" VALUES (5, 50), (6, 60);)sql");
  EXPECT_TRUE(fixture.Run());
  // Cycle 1 makes Num without its bit while Old still numbers the rows (its
  // counts and the new key's are taken off again) and keys Num; cycle 2 gives
  // Num the bit, but the key still needs the old field, which stays as
  // "Num_DBU_I"; cycle 3 drops it and keys the new Num again.
  EXPECT_THAT(fixture.ProgressTexts(), ::testing::Contains("Preparing...").Times(2));
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnTables), 3);
  // Old counts once. Num counts in cycle 1, is taken off again when its bit is put off, and counts
  // anew in cycle 2: 1 + 1 - 1 + 1 = 2.
  EXPECT_EQ(fixture.CounterOf(Counter::UpdatedFields), 2);
  EXPECT_EQ(fixture.CounterOf(Counter::AddedPrimaryKeys), 1);
  EXPECT_EQ(fixture.CounterOf(Counter::AddedPrimaryKeysFields), 1);
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedIndexes), 2);
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedFields), 0);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Old" FROM "Log" ORDER BY 1)"), ElementsAre("5", "6"));
  // Num is numbered by the table, so the check is for distinct values that are not null, not for
  // the former 50 and 60.
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT count(DISTINCT "Num"), count("Num") FROM "Log")"),
              ElementsAre("2|2"));
  EXPECT_THAT(fixture.TargetTableSql("Log"), Not(HasSubstr("_DBU")));
  // The field now reads as the reference's: a second run changes nothing.
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.NonZeroCounters().size(), 4u);
}

}  // namespace
}  // namespace dbupdate::engine
