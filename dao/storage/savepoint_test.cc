/*
 * Runs Savepoint guards on real databases in temporary directories and judges them by the rows
 * left in t and by SQLite's autocommit flag. A table of small scopes, each run on a new database,
 * covers the ways a guard can end. Two separate tests cover a guard inside an explicit transaction
 * and a RELEASE made to fail through the connection's fault hook.
 */
#include "dao/storage/savepoint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

int64_t Rows(Connection& db) {
  auto count = db.Prepare("SELECT count(*) FROM t");
  count.Step();
  return count.Int(0);
}

// group_concat over no rows gives NULL, so coalesce turns an emptied table into text that can be
// compared. With rows 2 and 1 the result is "1,2".
std::string Values(Connection& db) {
  auto values =
      db.Prepare("SELECT coalesce(group_concat(v, ','), '') FROM (SELECT v FROM t ORDER BY v)");
  values.Step();
  return values.Text(0);
}

struct WayOut {
  const char* name;
  std::function<void(Connection&)> scope;  // opens a guard and leaves it its own way
  const char* kept;                        // the rows left after the scope
};

const WayOut kWaysOut[] = {
    {"release keeps",
     [](Connection& db) {
       Savepoint savepoint(db, "sp");
       db.Exec("INSERT INTO t VALUES (1)");
       savepoint.Release();
     },
     "1"},
    {"rollback undoes",
     [](Connection& db) {
       Savepoint savepoint(db, "sp");
       db.Exec("INSERT INTO t VALUES (1)");
       savepoint.RollBack();
     },
     ""},
    {"an error undoes",
     [](Connection& db) {
       // The try encloses the guard, so the error from the second INSERT destroys the guard, and
       // rolls back row 1, before the handler runs. Release is not reached.
       try {
         Savepoint savepoint(db, "sp");
         db.Exec("INSERT INTO t VALUES (1)");
         db.Exec("INSERT INTO missing VALUES (2)");
         savepoint.Release();
       } catch (const Error&) {
       }
     },
     ""},
    {"an early return undoes",
     [](Connection& db) {
       Savepoint savepoint(db, "sp");
       db.Exec("INSERT INTO t VALUES (1)");
     },
     ""},
    {"restart undoes only what came before it",
     [](Connection& db) {
       Savepoint savepoint(db, "sp");
       db.Exec("INSERT INTO t VALUES (1)");
       // ROLLBACK TO drops row 1 but keeps the savepoint itself, so row 2 goes into the same
       // savepoint and the one Release below keeps it.
       savepoint.Restart();
       db.Exec("INSERT INTO t VALUES (2)");
       savepoint.Release();
     },
     "2"},
    {"an inner guard undone leaves the outer one's work",
     [](Connection& db) {
       Savepoint outer(db, "outer");
       db.Exec("INSERT INTO t VALUES (1)");
       {
         Savepoint inner(db, "inner");
         // The closing brace undoes row 2 alone; row 1 was written before the inner savepoint
         // opened.
         db.Exec("INSERT INTO t VALUES (2)");
       }
       outer.Release();
     },
     "1"},
};

TEST(SavepointTest, KeepsTheWorkOnlyWhenReleased) {
  for (const auto& c : kWaysOut) {
    testing::TempDir dir;
    auto db = Connection::Open(dir.File("s.db"), OpenMode::kCreate);
    db->Exec("CREATE TABLE t (v INT)");
    c.scope(*db);
    EXPECT_EQ(Values(*db), c.kept) << c.name;
    // Every way out ends the savepoint: nothing is left open on the connection.
    EXPECT_TRUE(sqlite3_get_autocommit(db->handle())) << c.name;
  }
}

TEST(SavepointTest, InsideATransactionLeavesItOpen) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("s.db"), OpenMode::kCreate);
  db->Exec("CREATE TABLE t (v INT); BEGIN; INSERT INTO t VALUES (1);");
  {
    Savepoint savepoint(*db, "sp");
    db->Exec("INSERT INTO t VALUES (2)");
  }
  // Ending a savepoint nested in BEGIN does not end the transaction, so autocommit is still off
  // and row 1 waits for the COMMIT.
  EXPECT_FALSE(sqlite3_get_autocommit(db->handle()));
  db->Exec("COMMIT");
  EXPECT_EQ(Values(*db), "1");
  EXPECT_EQ(Rows(*db), 1);
}

TEST(SavepointTest, AFailedReleaseIsReportedAndNotTriedAgain) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("s.db"), OpenMode::kCreate);
  db->Exec("CREATE TABLE t (v INT)");
  std::vector<std::string> ends;
  // The hook is set on the class, not on db, and captures ends by reference, so it has to be
  // cleared before ends goes out of scope.
  Connection::SetFaultHook([&](std::string_view sql) {
    if (sql.starts_with("RELEASE") || sql.starts_with("ROLLBACK")) ends.emplace_back(sql);
    // Just the first ending statement fails. A second attempt would succeed and show up as another
    // entry in ends.
    return sql == "RELEASE sp" && ends.size() == 1 ? SQLITE_FULL : SQLITE_OK;
  });
  {
    Savepoint savepoint(*db, "sp");
    db->Exec("INSERT INTO t VALUES (1)");
    EXPECT_THROW(savepoint.Release(), Error);
  }
  Connection::SetFaultHook(nullptr);
  EXPECT_EQ(ends, std::vector<std::string>{"RELEASE sp"});
}

}  // namespace
}  // namespace dbupdate::dao
