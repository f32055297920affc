#include "dao/storage/rows_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/error_from.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Copies what rows yields of its two columns, from column first on, into
// the reader's table "copied" through one INSERT ... SELECT.
void CopyInto(Connection& reader, Statement& rows, int first = 0) {
  RowsTable source(reader, rows, first);
  auto insert = reader.Prepare(std::string("INSERT INTO copied ") + (first ? "(n)" : "(n, v)") +
                               " SELECT " + source.Columns() + " FROM " + RowsTable::kName);
  source.Run(insert);
}

class RowsTableTest : public ::testing::Test {
 protected:
  RowsTableTest()
      : source_(Connection::Open(dir_.File("source.db"), OpenMode::kCreate)),
        reader_(Connection::Open(dir_.File("reader.db"), OpenMode::kCreate)) {
    source_->Exec(
        "CREATE TABLE T(n INTEGER PRIMARY KEY, v);"
        "INSERT INTO T VALUES (1, 7), (2, 9223372036854775807), (3, -2.5), (4, 1e300),"
        " (5, 'text'), (6, ''), (7, X'00FF'), (8, X''), (9, NULL), (10, '12'), (11, 'é');");
    reader_->Exec("CREATE TABLE copied(n, v)");
  }

  testing::TempDir dir_;
  std::unique_ptr<Connection> source_;
  std::unique_ptr<Connection> reader_;
};

// Every storage type arrives as it was stored, bytes and all: a text that
// reads as a number stays a text, an empty blob stays a blob.
TEST_F(RowsTableTest, ValuesArriveWithTheirStorageTypes) {
  const std::string shown = "SELECT n, typeof(v), quote(v) FROM ";
  auto rows = source_->Prepare("SELECT n, v FROM T ORDER BY n");
  CopyInto(*reader_, rows);
  EXPECT_EQ(testing::QueryFile(dir_.File("reader.db"), shown + "copied ORDER BY n"),
            testing::QueryFile(dir_.File("source.db"), shown + "T ORDER BY n"));
  EXPECT_EQ(testing::QueryFile(dir_.File("reader.db"), "SELECT count(*) FROM copied"),
            std::vector<std::string>{"11"});
}

// A statement already stepped onto a row is read from that row, none
// skipped or read twice; one not yet stepped from its first; the columns
// before first are left out; the table goes with the object, so the next
// one on the same reader starts afresh.
TEST_F(RowsTableTest, ReadsTheRowsLeftFromTheCurrentOne) {
  struct Case {
    int stepped;  // rows stepped before the copy
    int first;
    std::vector<std::string> copied;
  };
  const Case cases[] = {
      {0, 0, {"1|7", "2|9223372036854775807", "3|-2.5"}},
      {1, 0, {"1|7", "2|9223372036854775807", "3|-2.5"}},
      {2, 0, {"2|9223372036854775807", "3|-2.5"}},
      {3, 0, {"3|-2.5"}},
      {2, 1, {"9223372036854775807|NULL", "-2.5|NULL"}},
  };
  for (const Case& c : cases) {
    reader_->Exec("DELETE FROM copied");
    auto rows = source_->Prepare("SELECT n, v FROM T WHERE n <= 3 ORDER BY n");
    for (int i = 0; i < c.stepped; ++i) ASSERT_TRUE(rows.Step());
    CopyInto(*reader_, rows, c.first);
    EXPECT_EQ(testing::QueryFile(dir_.File("reader.db"),
                                 "SELECT quote(n), quote(v) FROM copied ORDER BY rowid"),
              c.copied)
        << c.stepped << " " << c.first;
    EXPECT_EQ(testing::ErrorNumberOf([&] { reader_->Exec("SELECT * FROM temp.dbu_rows"); }),
              testing::ErrorNumberOf([&] { reader_->Exec("SELECT * FROM temp.no_such_table"); }));
  }
}

// A statement that fails halfway is reported with its own error, not the
// reader's, and the reader's statement stops there.
TEST_F(RowsTableTest, AFailureOfTheRowsReadIsTheirOwn) {
  const std::string failing =
      "SELECT n, CASE WHEN n = 3 THEN abs(-9223372036854775807 - 1) ELSE v END FROM T ORDER BY n";
  auto alone = source_->Prepare(failing);
  const Error expected = testing::ErrorFrom([&] {
    while (alone.Step()) {
    }
  });
  ASSERT_NE(expected.number(), 0);
  auto rows = source_->Prepare(failing);
  reader_->Exec("BEGIN");
  const Error error = testing::ErrorFrom([&] { CopyInto(*reader_, rows); });
  EXPECT_EQ(error.number(), expected.number());
  EXPECT_EQ(error.description(), expected.description());
  reader_->Exec("ROLLBACK");
  EXPECT_EQ(testing::QueryFile(dir_.File("reader.db"), "SELECT count(*) FROM copied"),
            std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace dbupdate::dao
