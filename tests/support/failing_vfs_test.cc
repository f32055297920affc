/*
 * Tries the failing VFS on real database files, in most tests as the default VFS so that
 * Connection uses it without being told. The usual course is to make a file, arm one failure with
 * FailNth, run an insert, compare the error number the database layer reports, then open the file
 * again and count the rows that survived. Connections are closed before the VFS object goes, by
 * scope or by an explicit reset.
 */
#include "tests/support/failing_vfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "dao/storage/connection.h"
#include "dbupdate/error.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::testing {
namespace {

using dao::Connection;
using dao::OpenMode;

// The table starts with one row, the base of the row counts below. A caller that ignores the
// result lets go of the connection at once.
std::unique_ptr<Connection> MakeFile(const std::string& path) {
  auto connection = Connection::Open(path, OpenMode::kCreate);
  connection->Exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT); INSERT INTO t VALUES (1, 'x')");
  return connection;
}

int64_t RowCount(const std::string& path) {
  auto connection = Connection::Open(path, OpenMode::kReadWrite);  // may roll a hot journal back
  auto statement = connection->Prepare("SELECT count(*) FROM t");
  statement.Step();
  return statement.Int(0);
}

// The error number a statement gave, 0 when it ran.
int32_t NumberOf(const std::function<void()>& work) {
  try {
    work();
    return 0;
  } catch (const Error& error) {
    return error.number();
  }
}

TEST(FailingVfs, RegistersUnderItsNameAndGoesAway) {
  sqlite3_vfs* before = sqlite3_vfs_find(nullptr);
  {
    FailingVfs vfs;
    EXPECT_EQ(sqlite3_vfs_find(FailingVfs::kName), vfs.vfs());
    // Registered by name alone, it leaves the default as it was.
    EXPECT_EQ(sqlite3_vfs_find(nullptr), before);
    EXPECT_THROW(FailingVfs second, std::logic_error);
  }
  EXPECT_EQ(sqlite3_vfs_find(FailingVfs::kName), nullptr);
  {
    FailingVfs vfs(true);
    EXPECT_EQ(sqlite3_vfs_find(nullptr), vfs.vfs());
  }
  EXPECT_EQ(sqlite3_vfs_find(nullptr), before);
}

TEST(FailingVfs, ChosenByNameForOneConnectionOnly) {
  TempDir dir;
  FailingVfs vfs;
  sqlite3* db = nullptr;
  // Opened through SQLite itself because the VFS has to be named here; the Connection used further
  // down takes the default one.
  ASSERT_EQ(sqlite3_open_v2(dir.File("named.db").c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, FailingVfs::kName),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const int64_t named = vfs.Calls();
  EXPECT_GT(named, 0);
  EXPECT_GT(vfs.Calls(IoKind::kWrite), 0);
  EXPECT_GT(vfs.Calls(IoKind::kSync), 0);
  MakeFile(dir.File("default.db"));
  // The count stands still, so the second file went past the wrapper.
  EXPECT_EQ(vfs.Calls(), named);
}

TEST(FailingVfs, CountsTheCallsOfTheDefaultConnectionByKind) {
  TempDir dir;
  FailingVfs vfs(true);
  MakeFile(dir.File("a.db"));
  // Truncation is not in the list: a journal that is deleted at commit does not need it. The test
  // of failures by kind gets it with journal_mode = TRUNCATE.
  for (IoKind kind : {IoKind::kOpen, IoKind::kRead, IoKind::kWrite, IoKind::kSync, IoKind::kLock,
                      IoKind::kDelete}) {
    EXPECT_GT(vfs.Calls(kind), 0) << IoKindName(kind);
  }
  int64_t sum = 0;
  // Equal sums show that kIoKinds covers each kind that was logged.
  for (int kind = 0; kind < kIoKinds; ++kind) sum += vfs.Calls(static_cast<IoKind>(kind));
  EXPECT_EQ(sum, vfs.Calls());
  EXPECT_NE(vfs.CallLog().front().file.find("a.db"), std::string::npos);
  vfs.Reset();
  EXPECT_EQ(vfs.Calls(), 0);
}

struct KindCase {
  IoKind kind;
  int error;           // 0: the kind's disk error
  int32_t number;      // what the layer reports
  const char* setup;   // run before the failure is armed
  int64_t rows_after;  // rows of t once the file is opened again
};

TEST(FailingVfs, FailsTheFirstCallOfEachKindWithTheErrorOfARealDisk) {
  // The two write cases differ in the injected code alone, so they show that the number follows
  // the SQLite code and not the kind of call. Reads have a test of their own, as an insert may
  // find its pages in the cache.
  const KindCase cases[] = {
      {IoKind::kWrite, 0, 3026, "", 1},
      {IoKind::kWrite, SQLITE_IOERR_WRITE, 3043, "", 1},
      {IoKind::kSync, 0, 3043, "", 1},
      {IoKind::kOpen, 0, 3024, "", 1},    // the journal cannot be made
      {IoKind::kDelete, 0, 3043, "", 1},  // the journal stays: the next open rolls back
      {IoKind::kLock, 0, 3045, "", 1},
      {IoKind::kTruncate, 0, 3043, "PRAGMA journal_mode = TRUNCATE", 1},
  };
  for (const KindCase& test : cases) {
    SCOPED_TRACE(IoKindName(test.kind));
    TempDir dir;
    const std::string path = dir.File("a.db");
    MakeFile(path);
    FailingVfs vfs(true);
    {
      auto connection = Connection::Open(path, OpenMode::kReadWrite);
      // Loads the schema before the failure is armed, so that the first call to fail belongs to
      // the insert.
      connection->Exec("SELECT count(*) FROM t");
      if (*test.setup) connection->Exec(test.setup);
      vfs.FailNth(1, Kinds(test.kind), test.error);
      EXPECT_EQ(NumberOf([&] { connection->Exec("INSERT INTO t (b) VALUES ('y')"); }), test.number);
      // The failure is not lasting, so the I/O of the rollback goes through.
      EXPECT_EQ(vfs.Failures(), 1);
    }
    // The inner block has closed the connection; this open undoes whatever the failed insert left,
    // and the one row of MakeFile remains.
    EXPECT_EQ(RowCount(path), test.rows_after);
  }
}

void InsertRow(Connection& c) { c.Exec("INSERT INTO t (b) VALUES ('y')"); }

TEST(FailingVfs, ReadFailsWhenTheFileIsOpened) {
  TempDir dir;
  const std::string path = dir.File("a.db");
  MakeFile(path);
  FailingVfs vfs(true);
  vfs.FailNth(1, Kinds(IoKind::kRead));
  // The read fails while RowCount opens or queries the file; the second RowCount succeeds because
  // the failure was for one call.
  EXPECT_EQ(NumberOf([&] { RowCount(path); }), 3043);
  EXPECT_EQ(RowCount(path), 1);
}

// The Nth call fails and no other: N one past the last call changes nothing.
TEST(FailingVfs, FailsExactlyTheNthCallCountedFromFailNth) {
  TempDir dir;
  const std::string path = dir.File("a.db");
  MakeFile(path);
  FailingVfs vfs(true);
  auto connection = Connection::Open(path, OpenMode::kReadWrite);
  connection->Exec("SELECT 1 FROM t");
  vfs.Reset();
  InsertRow(*connection);
  // What one insert costs in writes. The steps below rely on the next inserts costing the same:
  // armed at one more, the insert passes; armed at exactly this number, its last write fails.
  const int64_t writes = vfs.Calls(IoKind::kWrite);
  ASSERT_GT(writes, 1);
  vfs.FailNth(writes + 1, Kinds(IoKind::kWrite));
  InsertRow(*connection);
  EXPECT_EQ(vfs.Failures(), 0);
  vfs.FailNth(writes, Kinds(IoKind::kWrite));
  EXPECT_EQ(NumberOf([&] { InsertRow(*connection); }), 3026);
  EXPECT_EQ(vfs.Failures(), 1);
  InsertRow(*connection);  // the disk had room again
  connection.reset();
  // One row from MakeFile and three inserts that succeeded; the failed one left nothing.
  EXPECT_EQ(RowCount(path), 4);
}

TEST(FailingVfs, ALastingFailureKeepsFailingLikeAFullDisk) {
  TempDir dir;
  const std::string path = dir.File("a.db");
  MakeFile(path);
  FailingVfs vfs(true);
  auto connection = Connection::Open(path, OpenMode::kReadWrite);
  vfs.FailNth(1, Kinds(IoKind::kWrite), 0, true);
  EXPECT_EQ(NumberOf([&] { InsertRow(*connection); }), 3026);
  // Another insert without arming again: the lasting failure still holds until Reset ends it.
  EXPECT_EQ(NumberOf([&] { InsertRow(*connection); }), 3026);
  EXPECT_GE(vfs.Failures(), 2);
  vfs.Reset();
  InsertRow(*connection);
  connection.reset();
  // The row of MakeFile and the insert after Reset.
  EXPECT_EQ(RowCount(path), 2);
}

}  // namespace
}  // namespace dbupdate::testing
