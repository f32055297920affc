/*
 * Runs whole synchronisations on small SQLite databases and checks when the driver's loops settle,
 * repeat or give up. Each test builds a reference and a target from SQL through the fixture, runs
 * the engine and compares the counters, the progress texts or the resulting target. The earlier
 * cases settle, in one turn or several; the last two put a failing statement in place before the
 * run, so that no turn makes a change and the idle limit throws.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "dbupdate/error.h"
#include "engine/actualizador_base.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/error_from.h"

namespace dbupdate::engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Used for both sides, so whatever a test appends to the target's copy is the only difference the
// engine can find.
const char* const kShopSchema = R"sql(
  CREATE TABLE "Customers" ("Id" INT NOT NULL, "Name" VARCHAR(50),
    CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
  CREATE TABLE "Orders" ("Id" INT NOT NULL, "Customer" INT, "Qty" SMALLINT DEFAULT 1,
    CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"),
    CONSTRAINT "CustomerOrders" FOREIGN KEY ("Customer") REFERENCES "Customers" ("Id"));
  CREATE INDEX "ByName" ON "Customers" ("Name");
)sql";

TEST(DriverTest, IdenticalSchemasRunEveryLoopOnce) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(kShopSchema, kShopSchema);
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.NonZeroCounters(), testing::kUnchangedRunCounters);
  EXPECT_THAT(
      fixture.ProgressTextsToStage(),
      ElementsAre("Verifying previous relations...", "Verifying previous tables... ",
                  "Verifying previous tables fields...", "Verifying previous tables fields...",
                  "Verifying table 1", "Verifying table 2", "Verifying relations..."));
  // Collections are refreshed only from a loop's second turn on, so a tick here would mean that
  // some loop had repeated.
  EXPECT_THAT(fixture.Progress(), Not(Contains("#")));
}

TEST(DriverTest, CountersOfAnEarlierRunStartAgainAtZero) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(kShopSchema, kShopSchema);
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    // A counter that was not cleared would stay above zero, and more than the four pass counters
    // would then show up below.
    fixture.link().SetCounterValue(static_cast<Counter>(i), 41);
  }
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.NonZeroCounters().size(), 4u);
}

TEST(DriverTest, TableOnlyInTargetIsDeletedAndASecondPassFindsNothing) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(kShopSchema, std::string(kShopSchema) + R"sql(
    CREATE TABLE "Old" ("X" INT);
    INSERT INTO "Old" VALUES (1);
  )sql");
  EXPECT_TRUE(fixture.Run());
  // Deleting Old asks for another turn of the inner loop, hence 2; the field pass runs after that
  // loop has settled, hence 1.
  EXPECT_THAT(fixture.NonZeroCounters(),
              ElementsAre("DeletedTables=1", "PassesOnPreviousTablesAndRelations=2",
                          "PassesOnPreviousTablesFields=1", "PassesOnTables=1",
                          "PassesOnRelationsAndIndexes=1"));
  // The second removal pass starts with a refresh: one tick per user table.
  EXPECT_THAT(
      testing::EngineFixture::ToStage(fixture.Progress()),
      ElementsAre("Verifying previous relations...", "Verifying previous tables... ", "#", "#",
                  "Verifying previous relations...", "Verifying previous tables... ",
                  "Verifying previous tables fields...", "Verifying previous tables fields...",
                  "Verifying table 1", "Verifying table 2", "Verifying relations..."));
  EXPECT_EQ(fixture.TargetTableSql("Old"), "");
}

TEST(DriverTest, FieldNeededByAnIndexIsRebuiltOverTwoCycles) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(
    CREATE TABLE "Parts" ("Id" INT NOT NULL, "Code" INT, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
    CREATE INDEX "ByCode" ON "Parts" ("Code");
  )sql",
                    R"sql(
    CREATE TABLE "Parts" ("Id" INT NOT NULL, "Code" VARCHAR(10),
      CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
    CREATE INDEX "ByCode" ON "Parts" ("Code");
    INSERT INTO "Parts" VALUES (1, '12'), (2, '7');
  )sql");
  EXPECT_TRUE(fixture.Run());
  // Two records give only the reset of the bar, since a maximum needs at least three.
  EXPECT_THAT(
      testing::EngineFixture::ToStage(fixture.Progress()),
      ElementsAre(
          // cycle 1: the old field stays as Code_DBU_I for the index
          "Verifying previous relations...", "Verifying previous tables... ",
          "Verifying previous tables fields...", "Verifying table 1",
          "Changing fields data type of table 1...", "|0", "Verifying table 1", "|-2",
          "Preparing...",
          // cycle 2: the index and the leftover field go
          "#", "Verifying previous relations...", "Verifying previous tables... ",
          "Verifying previous tables fields... Pass 2", "#", "Verifying previous relations...",
          "Verifying previous tables... ", "Verifying previous tables fields... Pass 3",
          "Verifying table 1 pass 2", "Verifying relations..."));
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnTables), 2);
  // Cycle 1 takes one turn of each removal loop. Cycle 2 takes two: the first removes the index
  // and the leftover field, the second finds nothing. Both removal counters therefore reach 1 + 2
  // = 3.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesAndRelations), 3);
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesFields), 3);
  EXPECT_EQ(fixture.CounterOf(Counter::UpdatedFields), 1);
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedIndexes), 1);
  // The leftover is a field the engine itself renamed, so its removal is not counted as a deleted
  // field.
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedFields), 0);
  // The texts '12' and '7' must have become numbers, which typeof shows.
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "Code", typeof("Code") FROM "Parts" ORDER BY 1)"),
              ElementsAre("1|12|integer", "2|7|integer"));
  EXPECT_THAT(fixture.TargetTableSql("Parts"), Not(HasSubstr("_DBU")));
}

TEST(DriverTest, DeletionFailingOnEveryPassEndsTheRunNamingTheTable) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(kShopSchema, std::string(kShopSchema) + R"sql(
    CREATE TABLE "Stuck" ("X" INT);
  )sql");
  // Stays in force for the whole run, so each turn meets the same failure and changes nothing.
  testing::StatementFailure failure("DROP TABLE \"Stuck\"", SQLITE_IOERR);
  const Error error = testing::ErrorFrom([&] { fixture.Run(); });
  EXPECT_EQ(error.number(), kErrNotConverging);
  EXPECT_THAT(error.description(), HasSubstr("the table \"Stuck\" could not be deleted"));
  // Idle turns 1 and 2 are let through and the third throws, by which time the loop has counted 3
  // passes.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesAndRelations), 3);
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedTables), 0);
}

TEST(DriverTest, RestartThatChangesNothingEndsTheRunNamingTheIndex) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(
    CREATE TABLE "T" ("A" INT, "B" INT);
    CREATE INDEX "ByA" ON "T" ("A");
  )sql",
                    R"sql(
    CREATE TABLE "T" ("A" INT, "B" INT);
    CREATE UNIQUE INDEX "ByA" ON "T" ("A");
  )sql");
  testing::StatementFailure failure("DROP INDEX \"ByA\"", SQLITE_IOERR);
  // The target's index is unique and the reference's is not, so it has to be dropped. The failed
  // drop leads back to the restart point, so here it is the limit on idle restarts in RunCycles
  // that ends the run.
  const Error error = testing::ErrorFrom([&] { fixture.Run(); });
  EXPECT_EQ(error.number(), kErrNotConverging);
  EXPECT_THAT(error.description(),
              HasSubstr("the index \"ByA\" of table \"T\" could not be deleted"));
  // The first attempt and two more returns to the restart point.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesFields), 3);
  // Each return to the restart point leaves RemovalPasses before TablesPass can start.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnTables), 0);
}

}  // namespace
}  // namespace dbupdate::engine
