/*
 * Runs the engine with a reference table that has a primary key and checks the key in the target,
 * the records deleted for it and the error that may end the run. Each test makes its files,
 * reference first, sets the policy if it needs prompting, then runs and reads the counters and
 * rows. Nulls in key fields go to the policy, while duplicates end the run with an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/error.h"
#include "dbupdate/settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/error_from.h"

namespace dbupdate::engine {
namespace {

using testing::Rows;

using PrimaryKeysTest = testing::EngineTest;

TEST_F(PrimaryKeysTest, ANewTableGetsItsKeyOfTwoFieldsWithTheDescendingOneDescending) {
  fixture_.MakeFiles(
      "CREATE TABLE Lines(OrderID INT, LineNo INT,"
      " CONSTRAINT PrimaryKey PRIMARY KEY(OrderID, LineNo DESC));",
      "PRAGMA user_version = 1;");
  fixture_.link().SetPolicy(dbuPromptToUser);  // an empty table raises no question

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.CounterOf(Counter::AddedPrimaryKeys), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedPrimaryKeysFields), 2);
  // SQLite names the index behind a primary key itself, so the inner query finds it by origin 'pk'
  // instead of by the name PrimaryKey.
  EXPECT_EQ(fixture_.QueryTarget("SELECT name, desc FROM pragma_index_xinfo("
                                 "(SELECT name FROM pragma_index_list('Lines') WHERE origin = 'pk'))"
                                 " WHERE key = 1 ORDER BY seqno"),
            (Rows{"OrderID|0", "LineNo|1"}));
}

TEST_F(PrimaryKeysTest, NullKeyValuesAreDeletedAndEachRecordCountedOnce) {
  fixture_.MakeFiles(
      "CREATE TABLE Lines(OrderID INT, LineNo INT, Note VARCHAR(10),"
      " CONSTRAINT PrimaryKey PRIMARY KEY(OrderID, LineNo));",
      "CREATE TABLE Lines(OrderID INT, LineNo INT, Note VARCHAR(10));"
      "INSERT INTO Lines VALUES (1, 1, 'kept'), (NULL, 2, 'one'), (3, NULL, 'one'),"
      " (NULL, NULL, 'both'), (4, 4, 'kept');");

  EXPECT_TRUE(fixture_.Run());

  // Four key values are null but in three records; a single statement over both fields deletes
  // them, so the record with two nulls counts once.
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRegistersForNullValuesInNewprimaryKeys), 3);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedPrimaryKeys), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedPrimaryKeysFields), 2);
  EXPECT_EQ(fixture_.QueryTarget("SELECT OrderID, LineNo FROM Lines ORDER BY OrderID"),
            (Rows{"1|1", "4|4"}));
  EXPECT_TRUE(fixture_.host().CallsStartingWith("box:").empty());
}

TEST_F(PrimaryKeysTest, NullsAndDuplicatesTogetherEndTheRunWithTheDuplicateError) {
  fixture_.MakeFiles(
      "CREATE TABLE Items(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));",
      "CREATE TABLE Items(ID INT); INSERT INTO Items VALUES (1), (NULL), (2), (2);");

  // The first Append fails on the null, the policy deletes that record, and the second Append
  // meets the two records with ID 2 and lets error 3022 out.
  EXPECT_EQ(testing::ErrorNumberOf([&] { fixture_.Run(); }), 3022);
  // The deletion is counted before the second Append and the key only after it, hence 1 and 0.
  EXPECT_EQ(fixture_.CounterOf(Counter::DeletedRegistersForNullValuesInNewprimaryKeys), 1);
  EXPECT_EQ(fixture_.CounterOf(Counter::AddedPrimaryKeys), 0);
}

TEST_F(PrimaryKeysTest, DuplicatesAloneEndTheRunWithoutAQuestion) {
  fixture_.MakeFiles("CREATE TABLE Items(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));",
                     "CREATE TABLE Items(ID INT); INSERT INTO Items VALUES (1), (2), (2);");
  // With this policy a question would show if the policy were consulted. Duplicates raise another
  // number than nulls do, so Append is simply tried again and its error leaves with all three
  // records in place.
  fixture_.link().SetPolicy(dbuPromptToUser);

  EXPECT_EQ(testing::ErrorNumberOf([&] { fixture_.Run(); }), 3022);
  EXPECT_EQ(fixture_.QueryTarget("SELECT count(*) FROM Items"), Rows{"3"});
}

TEST_F(PrimaryKeysTest, AnExistingKeyWithTheSameFieldsChangesNothing) {
  const char schema[] =
      "CREATE TABLE Items(ID INT, Name VARCHAR(10), CONSTRAINT PrimaryKey PRIMARY KEY(ID));";
  // The key is found by name, so it is only filled again from the reference, and the loop moves on
  // before the counters of added keys.
  fixture_.MakeFiles(schema, schema);

  EXPECT_TRUE(fixture_.Run());

  EXPECT_EQ(fixture_.NonZeroCounters(), testing::kUnchangedRunCounters);
}

}  // namespace
}  // namespace dbupdate::engine
