/*
 * Drives whole synchronisation runs against small databases to pin down what the removal passes
 * take away from a target and what they keep. Each test hands MakeFiles the SQL of the reference
 * first and that of the target second, calls Run, then checks counters, progress texts and the
 * rows left in the target. The pass counters matter as much as the deletion counters: a removal
 * makes the walk start again, so a pass that deletes something is followed by another one. The
 * fixtures are local to each test, so no state passes between tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/actualizador_base.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The two relations share name, tables and fields and differ only in ON DELETE CASCADE, which is
// enough for the target's one to be deleted. The row in "O" must outlive that.
TEST(RemovalPassesTest, RelationWithOtherAttributesIsDeleted) {
  const std::string customers =
      R"sql(CREATE TABLE "C" ("Id" INT NOT NULL, CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));)sql";
  testing::EngineFixture fixture;
  fixture.MakeFiles(customers + R"sql(
    CREATE TABLE "O" ("Id" INT, "C" INT,
      CONSTRAINT "COrders" FOREIGN KEY ("C") REFERENCES "C" ("Id") ON DELETE CASCADE);)sql",
                    customers + R"sql(
    CREATE TABLE "O" ("Id" INT, "C" INT,
      CONSTRAINT "COrders" FOREIGN KEY ("C") REFERENCES "C" ("Id"));
    INSERT INTO "C" VALUES (1); INSERT INTO "O" VALUES (7, 1);)sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedRelations), 1);
  // The first pass deletes "COrders"; the second finds nothing to delete and ends the walk, hence
  // 2.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesAndRelations), 2);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "C" FROM "O")"), ElementsAre("7|1"));
}

// "Old" is part of the target's primary key, so the key has to go before the field can. The key
// counts as one deleted index and "Old" as one deleted field, while both rows keep their other
// values.
TEST(RemovalPassesTest, ObsoleteFieldInThePrimaryKeyGoesWithTheKey) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(
    CREATE TABLE "T" ("Id" INT NOT NULL, "Name" VARCHAR(9), CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
  )sql",
                    R"sql(
    CREATE TABLE "T" ("Id" INT NOT NULL, "Old" INT NOT NULL, "Name" VARCHAR(9),
      CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id", "Old"));
    INSERT INTO "T" VALUES (1, 5, 'a'), (2, 6, 'b');
  )sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedIndexes), 1);
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedFields), 1);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "Name" FROM "T" ORDER BY 1)"),
              ElementsAre("1|a", "2|b"));
  EXPECT_THAT(fixture.TargetTableSql("T"), Not(HasSubstr("Old")));
}

// Fields named after a reference field plus "_DBU" or "_DBU_I" are dropped without touching
// DeletedFields. Three fields vanish here, yet the counter reads 1.
TEST(RemovalPassesTest, LeftoverRebuildFieldsAreDeletedUncounted) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "T" ("Id" INT, "Name" VARCHAR(9));)sql",
                    R"sql(CREATE TABLE "T" ("Id" INT, "Name" VARCHAR(9), "Name_DBU_I" INT,
                                             "Id_DBU" INT, "Extra" INT);
                          INSERT INTO "T" VALUES (1, 'a', 2, 3, 4);)sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedFields), 1);  // "Extra" only
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesFields), 2);
  // SELECT * shows that both leftovers are gone too, since one of them remaining would add a third
  // value to the row.
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT * FROM "T")"), ElementsAre("1|a"));
}

TEST(RemovalPassesTest, SystemTableTheReferenceLacksIsLeftAlone) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "T" ("Id" INT);)sql",
                    R"sql(CREATE TABLE "T" ("Id" INT);
                          CREATE TABLE "MSysLocal" ("K" INT); INSERT INTO "MSysLocal" VALUES (9);)sql");
  EXPECT_TRUE(fixture.Run());
  // The four are the pass counters, which even a run without changes leaves above zero; a deleted
  // "MSysLocal" would add a fifth.
  EXPECT_EQ(fixture.NonZeroCounters().size(), 4u);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "K" FROM "MSysLocal")"), ElementsAre("9"));
  // The field pass shows its text for every table, the system table included.
  EXPECT_THAT(
      fixture.ProgressTextsToStage(),
      ElementsAre("Verifying previous relations...", "Verifying previous tables... ",
                  "Verifying previous tables fields...", "Verifying previous tables fields...",
                  "Verifying table 1", "Verifying relations..."));
}

TEST(RemovalPassesTest, HiddenTableTheReferenceLacksIsDeleted) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "T" ("Id" INT);)sql",
                    R"sql(CREATE TABLE "T" ("Id" INT);
                          CREATE TABLE "Scratch" ("K" INT); INSERT INTO "Scratch" VALUES (9);)sql");
  {
    // The attribute is set through the library, as the CREATE TABLE text has no place for it.
    // Reopening the file then proves that it was stored, without which the test would only cover
    // an ordinary table.
    auto target = fixture.Open(fixture.target_path());
    target->TableDefs().Item("Scratch")->SetAttributes(dao::dbHiddenObject);
    target->Close();
    EXPECT_EQ(fixture.Open(fixture.target_path())->TableDefs().Item("Scratch")->Attributes(),
              dao::dbHiddenObject);
  }
  // Hidden is not the same as system: "Scratch" gets no protection from its attribute and is
  // deleted with its row.
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedTables), 1);
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesAndRelations), 2);
  EXPECT_THAT(fixture.QueryTarget(
                  R"(SELECT count(*) FROM sqlite_schema WHERE name = 'Scratch')"),
              ElementsAre("0"));
}

TEST(RemovalPassesTest, NamesDifferingOnlyInLetterCaseAreRenamedKeepingTheData) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "Customers" ("Id" INT, "FullName" VARCHAR(20));)sql",
                    R"sql(CREATE TABLE "customers" ("ID" INT, "fullname" VARCHAR(20));
                          INSERT INTO "customers" VALUES (1, 'Ann'), (2, 'Bob');)sql");
  EXPECT_TRUE(fixture.Run());
  // A rename adds to no counter, so the counters match those of a run that had nothing to do.
  EXPECT_EQ(fixture.NonZeroCounters(), testing::kUnchangedRunCounters);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT name FROM sqlite_schema WHERE type = 'table')"),
              ElementsAre("Customers"));
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT name FROM pragma_table_info('Customers'))"),
              ElementsAre("Id", "FullName"));
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "FullName" FROM "Customers" ORDER BY 1)"),
              ElementsAre("1|Ann", "2|Bob"));
}

// "ByA" is unique in the target only, and "Gone" is unknown to the reference, so both are deleted,
// but not in one walk.
TEST(RemovalPassesTest, IndexWithOtherPropertiesStopsTheWalkUntilTheNextPass) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(
      R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "ByA" ON "T" ("A");)sql",
      R"sql(CREATE TABLE "T" ("A" INT, "B" INT);
                          CREATE UNIQUE INDEX "ByA" ON "T" ("A");
                          CREATE INDEX "Gone" ON "T" ("B");)sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedIndexes), 2);
  // Two passes delete one index each and a third finds nothing more, which makes 3.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnPreviousTablesFields), 3);
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT name FROM sqlite_schema WHERE name = 'Gone')"),
              ElementsAre());
}

// The target's "ByA" covers "A" and the reference's covers "A" and "B". The additional field on
// the reference's side does not make the removal pass delete the index.
TEST(RemovalPassesTest, IndexWhoseTwinHasOneMoreFieldIsKept) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(
      R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "ByA" ON "T" ("A", "B");)sql",
      R"sql(CREATE TABLE "T" ("A" INT, "B" INT); CREATE INDEX "ByA" ON "T" ("A");)sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.CounterOf(Counter::DeletedIndexes), 0);
  EXPECT_THAT(fixture.ProgressTexts(), Not(Contains("Preparing...")));
}

}  // namespace
}  // namespace dbupdate::engine
