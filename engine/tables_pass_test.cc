/*
 * Checks the tables pass through complete runs: which tables and fields it adds, which differences
 * make it rebuild a field, which it settles in place, and how it stops when the target's format
 * refuses a table. MakeFiles takes the reference's SQL first and the target's second. Results are
 * read from counters, progress texts and queries on the target, so the tests also depend on the
 * removal and relation passes that run around this one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dao/storage/file_format.h"
#include "engine/actualizador_base.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

TEST(TablesPassTest, ReferenceWithOnlySystemTablesShowsNoTable) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "MSysRef" ("K" INT);)sql", "");
  EXPECT_TRUE(fixture.Run());
  // The pass is counted before its loop, so it reads 1 even though every table was skipped.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnTables), 1);
  EXPECT_THAT(fixture.ProgressTextsToStage(),
              ElementsAre("Verifying previous relations...", "Verifying previous tables... ",
                          "Verifying relations..."));
}

// Covers both ways a field comes to be added: to a table with rows and as part of a new table.
TEST(TablesPassTest, MissingTableAndFieldAreCreated) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(
    CREATE TABLE "A" ("Id" INT, "Name" VARCHAR(20) DEFAULT 'none', "Added" SMALLINT NOT NULL DEFAULT 0);
    CREATE TABLE "B" ("X" INT, "Y" VARCHAR(5));
  )sql",
                    R"sql(
    CREATE TABLE "A" ("Id" INT, "Name" VARCHAR(20) DEFAULT 'none');
    INSERT INTO "A" VALUES (1, 'a');
  )sql");
  EXPECT_TRUE(fixture.Run());
  // AddedFields is 3 because the fields of a new table count too: "Added" in "A", then "X" and "Y"
  // in "B".
  EXPECT_THAT(fixture.NonZeroCounters(),
              ElementsAre("AddedFields=3", "AddedTables=1", "PassesOnPreviousTablesAndRelations=1",
                          "PassesOnPreviousTablesFields=1", "PassesOnTables=1",
                          "PassesOnRelationsAndIndexes=1"));
  // The old row gets 0 from the default, which lets a NOT NULL field join a table that has rows.
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "Name", "Added" FROM "A")"),
              ElementsAre("1|a|0"));
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT name, type FROM pragma_table_info('B'))"),
              ElementsAre("X|INT", "Y|VARCHAR(5)"));
}

// The two field declarations and whether their difference must lead to a rebuild.
struct DifferenceCase {
  const char* name;
  const char* reference_field;
  const char* target_field;
  bool rebuilt;
};

// Each case differs in one property. NOT NULL and the check against an empty text must stay out of
// the rebuild, while a mere change of letter case in a default or a validation text must cause
// one.
TEST(TablesPassTest, OnlyTheComparedPropertiesLeadToARebuild) {
  const DifferenceCase cases[] = {
      {"required only", R"("F" VARCHAR(9))", R"("F" VARCHAR(9) NOT NULL)", false},
      {"zero length only", R"("F" VARCHAR(9))", R"("F" VARCHAR(9) CHECK ("F" <> ''))", false},
      {"default added", R"("F" VARCHAR(9) DEFAULT 'x')", R"("F" VARCHAR(9))", true},
      {"default taken away", R"("F" VARCHAR(9))", R"("F" VARCHAR(9) DEFAULT 'x')", true},
      {"default in other case", R"("F" VARCHAR(9) DEFAULT 'x')", R"("F" VARCHAR(9) DEFAULT 'X')",
       true},
      {"size", R"("F" VARCHAR(9))", R"("F" VARCHAR(8))", true},
      {"type", R"("F" INT)", R"("F" SMALLINT)", true},
      {"validation text in other case", R"("F" INT CONSTRAINT "Positive" CHECK ("F" > 0))",
       R"("F" INT CONSTRAINT "positive" CHECK ("F" > 0))", true},
  };
  // The stored '5' suits every case: it is not null, not empty, short enough for 8 characters and
  // a number above 0 for the INT fields. The same query can therefore check them all.
  for (const DifferenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EngineFixture fixture;
    fixture.MakeFiles(
        std::string(R"sql(CREATE TABLE "T" ("Id" INT, )sql") + c.reference_field + ");",
        std::string(R"sql(CREATE TABLE "T" ("Id" INT, )sql") + c.target_field +
            "); INSERT INTO \"T\" VALUES (1, '5');");
    EXPECT_TRUE(fixture.Run());
    EXPECT_EQ(fixture.CounterOf(Counter::UpdatedFields), c.rebuilt ? 1 : 0);
    // Five texts belong to any run over one table: previous relations, previous tables, their
    // fields, table 1 and relations. A rebuild shows four more.
    EXPECT_EQ(fixture.ProgressTextsToStage().size(), c.rebuilt ? 9u : 5u);
    EXPECT_THAT(fixture.QueryTarget(R"(SELECT "Id", "F" FROM "T")"), ElementsAre("1|5"));
  }
}

TEST(TablesPassTest, RequiredIsSetInPlaceFromTheReference) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "T" ("Id" INT, "F" VARCHAR(9));)sql",
                    R"sql(CREATE TABLE "T" ("Id" INT, "F" VARCHAR(9) NOT NULL);
                          INSERT INTO "T" VALUES (1, 'a');)sql");
  EXPECT_TRUE(fixture.Run());
  EXPECT_THAT(
      fixture.QueryTarget(R"(SELECT "notnull" FROM pragma_table_info('T') WHERE name = 'F')"),
      ElementsAre("0"));
}

// "A" is present already, so "B" is the first table the pass has to append, and the refusal comes
// there. "C" is never reached, which is why the text for table 3 must be absent.
TEST(TablesPassTest, OldFormatRefusingANewTableEndsTheRunWithItsVersion) {
  testing::EngineFixture fixture;
  fixture.MakeFiles(R"sql(CREATE TABLE "A" ("Id" INT); CREATE TABLE "B" ("Id" INT);
                          CREATE TABLE "C" ("Id" INT);)sql",
                    "");
  // MakeFiles has already written a target, so it is removed to make room for one of format 3, the
  // format the message calls version 2.0.
  std::filesystem::remove(fixture.target_path());
  dao::CreateDatabaseOfFormat(fixture.target_path(), 3);
  testing::MakeDatabaseFile(fixture.target_path(), R"sql(CREATE TABLE "A" ("Id" INT);)sql");
  // The answer has to be in place before Run, which opens the message box.
  fixture.host().AnswerMessageBox(kMbResultOk);
  EXPECT_FALSE(fixture.Run());
  EXPECT_THAT(fixture.host().CallsStartingWith("box:"),
              ElementsAre("box:0:Databases version 2.0 not supported."));
  EXPECT_EQ(fixture.CounterOf(Counter::AddedTables), 0);
  // The run ends inside the tables pass, so the pass on relations and indexes never starts.
  EXPECT_EQ(fixture.CounterOf(Counter::PassesOnRelationsAndIndexes), 0);
  EXPECT_THAT(fixture.ProgressTexts(), Not(Contains("Verifying table 3")));
  EXPECT_THAT(fixture.QueryTarget(R"(SELECT name FROM sqlite_schema WHERE type = 'table')"),
              ElementsAre("A"));
}

}  // namespace
}  // namespace dbupdate::engine
