// A table whose declaration differs from its reference's in several ways at
// once (collation, CHECK, generated column, STRICT, AUTOINCREMENT, a field's
// type) is rebuilt by one copy of its rows, and counted once as a changed
// declaration beside the nineteen counters.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"

namespace dbupdate::engine {
namespace {

// One row of the parameterised test: SQL for both files and the value ChangedTableDeclarations
// must have after the first run.
struct Change {
  const char* name;
  const char* target;
  const char* reference;
  int32_t changed_declarations;
};

// The inserts leave out id, so SQLite numbers the rows 1 to 3, the ids the test later reads back.
constexpr const char* kTarget =
    "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT, reading INT, note TEXT);"
    "INSERT INTO m (sensor, reading, note) VALUES ('a', 1, 'x'), ('B', 2, 'y'), ('c', 3, 'z');";
// A text key gets no automatic number, so the ids are written out.
constexpr const char* kKeyed =
    "CREATE TABLE m (id TEXT NOT NULL PRIMARY KEY, sensor TEXT, reading INT, note TEXT);"
    "INSERT INTO m VALUES ('1', 'a', 1, 'x'), ('2', 'B', 2, 'y'), ('3', 'c', 3, 'z');";

// The expected count is 0 where the differences lie in the fields alone, because rebuilding those
// already brings the declaration in line. Every CHECK here holds for the readings 1, 2 and 3, so
// no row is lost to one.
const Change kChanges[] = {
    {"EveryWayAtOnce", kTarget,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, sensor TEXT COLLATE NOCASE,"
     " reading REAL, note TEXT, doubled REAL AS (reading * 2), CHECK (reading > 0)) STRICT;"
     "CREATE INDEX m_sensor ON m (lower(sensor)) WHERE reading > 1;",
     1},
    {"FieldsOnly", kTarget,
     "CREATE TABLE m (id INTEGER NOT NULL PRIMARY KEY, sensor TEXT COLLATE NOCASE,"
     " reading INT CHECK (reading > 0), note TEXT COLLATE RTRIM);",
     0},
    {"DeclarationAndAFieldDropped", kKeyed,
     "CREATE TABLE m (id TEXT NOT NULL PRIMARY KEY, sensor TEXT, reading INT,"
     " CHECK (reading < 10)) WITHOUT ROWID;",
     1},
};

class TableDeclarationTest : public ::testing::TestWithParam<Change> {};

// Runs twice: the first run must reach the reference's schema with a single copy, the second must
// find nothing left to do.
TEST_P(TableDeclarationTest, IsOneCopyOfTheRows) {
  const Change& c = GetParam();
  testing::EngineFixture fixture;
  testing::MakeWithShell(fixture.reference_path(), c.reference);
  testing::MakeWithShell(fixture.target_path(), c.target);
  ASSERT_TRUE(fixture.Run());
  // The table holds three rows, so 3 means one copy; a separate rebuild for each difference would
  // give 6 or more.
  EXPECT_EQ(fixture.rows_copied(), 3);
  EXPECT_EQ(fixture.link().ObjectCounterValue(ObjectCounter::ChangedTableDeclarations),
            c.changed_declarations);
  // An empty difference means that the two schemas list the same lines, indexes included.
  EXPECT_EQ(testing::LinesDifference(testing::NativeSchema(fixture.reference_path()),
                                     testing::NativeSchema(fixture.target_path())),
            "");
  EXPECT_EQ(fixture.QueryTarget("SELECT id, sensor FROM m ORDER BY id"),
            (testing::Rows{"1|a", "2|B", "3|c"}));
  EXPECT_EQ(testing::FileProblems(fixture.target_path()), testing::Rows{});

  // A declaration that never compared equal to the reference's would be rebuilt at each run; 0
  // copied rows rule that out.
  ASSERT_TRUE(fixture.Run());
  EXPECT_EQ(fixture.rows_copied(), 0);
  EXPECT_EQ(fixture.link().ObjectCounterValue(ObjectCounter::ChangedTableDeclarations), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, TableDeclarationTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dbupdate::engine
