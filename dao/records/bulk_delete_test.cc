/*
 * Runs both deletions on small databases in a temporary directory, without a quarantine, and
 * checks the returned count as well as the rows left behind. The two are checked apart because a
 * right count could still hide the wrong rows being removed.
 */
#include "dao/records/bulk_delete.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Joins the first column of every row with commas, so one string shows which rows are left and in
// what order.
std::string Column(Connection& db, const std::string& sql) {
  auto rows = db.Prepare(sql);
  std::string out;
  while (rows.Step()) out += (out.empty() ? "" : ",") + rows.Text(0);
  return out;
}

TEST(BulkDeleteTest, RowsWithANullInAnyColumn) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("n.db"), OpenMode::kCreate);
  db->Exec(
      "CREATE TABLE \"my table\" (id INT, \"a b\" INT, \"select\" TEXT);"
      "INSERT INTO \"my table\" VALUES (1, 1, 'x'), (2, NULL, 'x'), (3, 1, NULL),"
      " (4, NULL, NULL), (5, 0, '');");
  EXPECT_EQ(DeleteRowsWithNullIn(*db, "my table", {}), 0);
  // Rows 2, 3 and 4 go. Row 4 has a null in both columns but counts once, and row 5 stays because
  // 0 and an empty text are not null.
  EXPECT_EQ(DeleteRowsWithNullIn(*db, "my table", {"a b", "select"}), 3);
  EXPECT_EQ(Column(*db, "SELECT id FROM \"my table\" ORDER BY id"), "1,5");
}

TEST(BulkDeleteTest, OrphansGoAndRowsWithTheirPrimaryOrANullStay) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("o.db"), OpenMode::kCreate);
  db->Exec(
      "CREATE TABLE Customers (Name VARCHAR(20), Since DATETIME, Rate DOUBLE,"
      " PRIMARY KEY (Name, Since, Rate));"
      "INSERT INTO Customers VALUES ('O''Brien', '2000-01-01 00:00:00', 0.1),"
      " ('Ann', '1999-12-31 12:00:00', 2.5);"
      "CREATE TABLE Orders (No INT, Who TEXT, \"When\" DATETIME, Rate DOUBLE);"
      "INSERT INTO Orders VALUES"
      " (1, 'O''Brien', '2000-01-01 00:00:00', 0.1),"  // has its customer
      " (2, 'Ann', '1999-12-31 12:00:00', '2.5'),"     // a text the column stores as a number
      " (3, 'Ann', '1999-12-31 12:00:00', 0.25),"      // no such rate
      " (4, NULL, '2000-01-01 00:00:00', 0.1),"        // a null breaks no rule
      " (5, 'Bob', '2000-01-01 00:00:00', 0.1),"       // no such customer
      " (6, 'ann', '1999-12-31 12:00:00', 2.5);");     // letter case differs
  const std::vector<FieldPair> pairs = {{"Name", "Who"}, {"Since", "When"}, {"Rate", "Rate"}};
  // Rows 3, 5 and 6 go: each has all three fields filled, but no customer equals it in all of
  // them.
  EXPECT_EQ(DeleteOrphanRows(*db, "Orders", "Customers", pairs), 3);
  EXPECT_EQ(Column(*db, "SELECT No FROM Orders ORDER BY No"), "1,2,4");
  // A second pass finds nothing, so the deletion can be repeated without further loss.
  EXPECT_EQ(DeleteOrphanRows(*db, "Orders", "Customers", pairs), 0);
}

TEST(BulkDeleteTest, AnEmptyPrimaryTableLeavesOnlyNullReferences) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("e.db"), OpenMode::kCreate);
  db->Exec(
      "CREATE TABLE P (ID INTEGER PRIMARY KEY); CREATE TABLE F (No INT, P INT);"
      "INSERT INTO F VALUES (1, 1), (2, NULL), (3, 2);");
  // With no primary rows every filled reference is an orphan, so rows 1 and 3 go.
  EXPECT_EQ(DeleteOrphanRows(*db, "F", "P", {{"ID", "P"}}), 2);
  EXPECT_EQ(Column(*db, "SELECT No FROM F"), "2");
}

}  // namespace
}  // namespace dbupdate::dao
