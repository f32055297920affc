// A table that several changes each need the rows of (a new relation over
// orphans, a field converted, a new collation, a field deleted, a new key)
// is copied once, after the policy's deletions, and the counters and the
// change list are those of the changes one by one.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dao/storage/connection.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"

namespace dbupdate::engine {
namespace {

constexpr const char* kParents =
    "CREATE TABLE p (Id INT NOT NULL, Name TEXT, CONSTRAINT PrimaryKey PRIMARY KEY (Id));"
    "INSERT INTO p VALUES (1, 'one'), (2, 'two'), (3, 'three');";

// Six children: one whose parent 9 does not exist, one without a parent
// (which breaks no rule), one without a key. A field that only the target
// has takes its default.
constexpr const char* kChildRows =
    "INSERT INTO c (Id, PId, Qty) VALUES (1, 1, '5'), (2, 2, '6'), (NULL, 3, '7'), (4, 9, '8'),"
    " (5, NULL, '9'), (6, 3, '10');";

struct Case {
  const char* name;
  const char* target;     // after kParents; then kChildRows
  const char* reference;  // after kParents
  int64_t rows_copied;
  int copies;  // statements that wrote every row of c anew
  std::vector<std::string> counters;
  std::vector<std::string> changes;
  std::vector<std::string> children;  // Id|PId|Qty, with typeof(Qty)
};

const Case kCases[] = {
    {"NewRelationAndAConvertedField",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT);",
     "CREATE TABLE c (Id INT, PId INT, Qty INTEGER,"
     " CONSTRAINT PC FOREIGN KEY (PId) REFERENCES p (Id));",
     5,
     1,
     {"AddedRelations=1", "DeletedRegistersForNewReferentialIntegrityRules=1", "UpdatedFields=1",
      "PassesOnPreviousTablesAndRelations=1", "PassesOnPreviousTablesFields=1", "PassesOnTables=1",
      "PassesOnRelationsAndIndexes=2", "AddedRelationsFields=1"},
     {"rebuilt field c.Qty", "deleted records c.PC 1", "added relation c.PC"},
     {"NULL|3|7|integer", "1|1|5|integer", "2|2|6|integer", "5|NULL|9|integer", "6|3|10|integer"}},
    {"NewRelationAndACollation",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT);",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT COLLATE NOCASE,"
     " CONSTRAINT PC FOREIGN KEY (PId) REFERENCES p (Id));",
     5,
     1,
     {"AddedRelations=1", "DeletedRegistersForNewReferentialIntegrityRules=1", "UpdatedFields=1",
      "PassesOnPreviousTablesAndRelations=1", "PassesOnPreviousTablesFields=1", "PassesOnTables=1",
      "PassesOnRelationsAndIndexes=2", "AddedRelationsFields=1"},
     {"rebuilt field c.Qty", "deleted records c.PC 1", "added relation c.PC"},
     {"NULL|3|7|text", "1|1|5|text", "2|2|6|text", "5|NULL|9|text", "6|3|10|text"}},
    {"ADeletedFieldAndAConvertedField",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT, Obsolete TEXT DEFAULT 'old');",
     "CREATE TABLE c (Id INT, PId INT, Qty INTEGER);",
     6,
     1,
     {"DeletedFields=1", "UpdatedFields=1", "PassesOnPreviousTablesAndRelations=2",
      "PassesOnPreviousTablesFields=2", "PassesOnTables=1", "PassesOnRelationsAndIndexes=1"},
     {"deleted field c.Obsolete 6", "rebuilt field c.Qty"},
     {"NULL|3|7|integer", "1|1|5|integer", "2|2|6|integer", "4|9|8|integer", "5|NULL|9|integer",
      "6|3|10|integer"}},
    {"ANewKeyAndANewRelation",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT);",
     "CREATE TABLE c (Id INT NOT NULL, PId INT, Qty TEXT, CONSTRAINT PrimaryKey PRIMARY KEY (Id),"
     " CONSTRAINT PC FOREIGN KEY (PId) REFERENCES p (Id));",
     4,
     1,
     {"AddedPrimaryKeysFields=1", "AddedPrimaryKeys=1", "AddedRelations=1",
      "DeletedRegistersForNewReferentialIntegrityRules=1",
      "DeletedRegistersForNullValuesInNewprimaryKeys=1", "PassesOnPreviousTablesAndRelations=1",
      "PassesOnPreviousTablesFields=1", "PassesOnTables=1", "PassesOnRelationsAndIndexes=2",
      "AddedRelationsFields=1"},
     {"changed field c.Id", "deleted records c.PrimaryKey 1", "added index c.PrimaryKey",
      "deleted records c.PC 1", "added relation c.PC"},
     {"1|1|5|text", "2|2|6|text", "5|NULL|9|text", "6|3|10|text"}},
    {"EveryChangeAtOnce",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT, Obsolete TEXT DEFAULT 'old');",
     "CREATE TABLE c (Id INT NOT NULL, PId INT, Qty INTEGER, CONSTRAINT PrimaryKey PRIMARY KEY"
     " (Id), CONSTRAINT PC FOREIGN KEY (PId) REFERENCES p (Id));",
     4,
     1,
     {"DeletedFields=1", "AddedPrimaryKeysFields=1", "AddedPrimaryKeys=1", "AddedRelations=1",
      "DeletedRegistersForNewReferentialIntegrityRules=1",
      "DeletedRegistersForNullValuesInNewprimaryKeys=1", "UpdatedFields=1",
      "PassesOnPreviousTablesAndRelations=2", "PassesOnPreviousTablesFields=2", "PassesOnTables=1",
      "PassesOnRelationsAndIndexes=2", "AddedRelationsFields=1"},
     {"deleted field c.Obsolete 6", "changed field c.Id", "rebuilt field c.Qty",
      "deleted records c.PrimaryKey 1", "added index c.PrimaryKey", "deleted records c.PC 1",
      "added relation c.PC"},
     {"1|1|5|integer", "2|2|6|integer", "5|NULL|9|integer", "6|3|10|integer"}},
    // Nothing else rebuilds the table: SQLite drops the column in place.
    {"ADeletedFieldAlone",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT, Obsolete TEXT DEFAULT 'old');",
     "CREATE TABLE c (Id INT, PId INT, Qty TEXT);",
     0,
     1,
     {"DeletedFields=1", "PassesOnPreviousTablesAndRelations=2", "PassesOnPreviousTablesFields=2",
      "PassesOnTables=1", "PassesOnRelationsAndIndexes=1"},
     {"deleted field c.Obsolete 6"},
     {"NULL|3|7|text", "1|1|5|text", "2|2|6|text", "4|9|8|text", "5|NULL|9|text", "6|3|10|text"}},
};

// Counts the statements that write every row of table c anew: SQLite's
// DROP COLUMN, and a rebuild's copy into its new table. Every statement of
// both files passes by; the hook goes with the counter.
class CopiesOfC {
 public:
  CopiesOfC() {
    dao::Connection::SetFaultHook([this](std::string_view sql) {
      static const std::regex copy(
          R"(^(ALTER TABLE "c" DROP COLUMN |INSERT INTO "dbu_rebuild[0-9]*" [^;]* FROM "c"[ ;]))");
      if (std::regex_search(std::string(sql), copy)) ++count_;
      return 0;
    });
  }
  ~CopiesOfC() { dao::Connection::SetFaultHook(nullptr); }
  CopiesOfC(const CopiesOfC&) = delete;
  CopiesOfC& operator=(const CopiesOfC&) = delete;
  int count() const { return count_; }

 private:
  int count_ = 0;
};

std::string Describe(const Change& change) {
  return std::string(ActionName(change.action)) + " " + std::string(ObjectName(change.object)) +
         " " + change.table + "." + change.name +
         (change.count ? " " + std::to_string(*change.count) : "");
}

class OneCopyPerTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(OneCopyPerTableTest, CopiesTheRowsOnceAfterTheDeletions) {
  const Case& c = GetParam();
  testing::EngineFixture fixture;
  testing::MakeWithShell(fixture.reference_path(), std::string(kParents) + c.reference);
  testing::MakeWithShell(fixture.target_path(), std::string(kParents) + c.target + kChildRows);
  {
    CopiesOfC copies;
    ASSERT_TRUE(fixture.Run());
    EXPECT_EQ(copies.count(), c.copies);
  }
  EXPECT_EQ(fixture.rows_copied(), c.rows_copied);
  EXPECT_EQ(fixture.NonZeroCounters(), c.counters);
  std::vector<std::string> changes;
  for (const auto& change : fixture.link().changes()) changes.push_back(Describe(change));
  EXPECT_EQ(changes, c.changes);
  EXPECT_EQ(fixture.QueryTarget("SELECT Id, PId, Qty, typeof(Qty) FROM c ORDER BY Id"), c.children);
  EXPECT_EQ(testing::LinesDifference(testing::NativeSchema(fixture.reference_path()),
                                     testing::NativeSchema(fixture.target_path())),
            "");
  EXPECT_EQ(testing::FileProblems(fixture.target_path()), testing::Rows{});

  ASSERT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.rows_copied(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, OneCopyPerTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dbupdate::engine
