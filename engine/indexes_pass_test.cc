/*
 * Runs the engine over two files built from SQL, the reference first and the target second, and
 * checks the indexes, counters and progress texts that result. Each test makes its files before
 * Run and reads the results after it. Making an index asks for one more pass over relations and
 * indexes, so the pass counter also tells whether anything was made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

using testing::Rows;

using IndexesPassTest = testing::EngineTest;

// Both files start from this table, so the index a test adds to the reference is their only
// difference in structure.
const char kItems[] = "CREATE TABLE Items(ID INT, Code INT, Shelf INT,"
                      " CONSTRAINT PrimaryKey PRIMARY KEY(ID));";

TEST_F(IndexesPassTest, ANewUniqueIndexOfTwoFieldsIsMadeAndAnotherPassFollows) {
  fixture_.MakeFiles(std::string(kItems) + "CREATE UNIQUE INDEX ByPlace ON Items(Shelf, Code DESC);",
                     std::string(kItems) + "INSERT INTO Items VALUES (1, 1, 1), (2, 2, 1);");

  EXPECT_TRUE(fixture_.Run());

  // The first pass adds one index of two fields and sets repeat_; the second finds it in place and
  // changes nothing, so the passes end at 2.
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedIndexes), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedIndexesFields), 2);
  EXPECT_EQ(fixture_.CounterOf(Counter::PassesOnRelationsAndIndexes), 2);
  // The filter key = 1 drops the rowid entry that SQLite lists after an index's own columns.
  EXPECT_EQ(fixture_.QueryTarget("SELECT name, desc FROM pragma_index_xinfo('ByPlace')"
                                 " WHERE key = 1 ORDER BY seqno"),
            (Rows{"Shelf|0", "Code|1"}));
  EXPECT_EQ(fixture_.QueryTarget("SELECT \"unique\" FROM pragma_index_list('Items')"
                                 " WHERE name = 'ByPlace'"),
            Rows{"1"});
}

TEST_F(IndexesPassTest, ANewUniqueIndexOverDuplicateDataIsLeftOutQuietly) {
  fixture_.MakeFiles(std::string(kItems) + "CREATE UNIQUE INDEX ByCode ON Items(Code);",
                     std::string(kItems) + "INSERT INTO Items VALUES (1, 7, 1), (2, 7, 2);");

  // Both rows hold Code 7, so Append throws; the pass warns and goes on before it reaches the
  // counters or repeat_.
  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.CounterOf(Counter::AddedIndexes), 0);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedIndexesFields), 0);
  EXPECT_EQ(fixture_.CounterOf(Counter::PassesOnRelationsAndIndexes), 1);
  EXPECT_EQ(fixture_.QueryTarget("SELECT count(*) FROM pragma_index_list('Items')"
                                 " WHERE name = 'ByCode'"),
            Rows{"0"});
  EXPECT_EQ(fixture_.QueryTarget("SELECT count(*) FROM Items"), Rows{"2"});
  EXPECT_TRUE(fixture_.host().CallsStartingWith("box:").empty());
}

TEST_F(IndexesPassTest, EveryUserTableShowsTheMessageOfThePass) {
  const char schema[] = "CREATE TABLE A(X INT); CREATE TABLE B(X INT); CREATE TABLE C(X INT);"
                        "CREATE INDEX ByX ON A(X);";
  fixture_.MakeFiles(schema, "CREATE TABLE A(X INT); CREATE TABLE B(X INT); CREATE TABLE C(X INT);");

  EXPECT_TRUE(fixture_.Run());

  Rows shown;
  for (const std::string& text : fixture_.ProgressTexts()) {
    if (text.starts_with("Verifying indexes")) shown.push_back(text);
  }
  // The message comes before a table's indexes are looked at, so B and C show it too: three tables
  // in two passes give six texts.
  EXPECT_EQ(shown, (Rows{"Verifying indexes...", "Verifying indexes...", "Verifying indexes...",
                         "Verifying indexes... Pass 2", "Verifying indexes... Pass 2",
                         "Verifying indexes... Pass 2"}));
}

}  // namespace
}  // namespace dbupdate::engine
