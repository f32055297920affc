/*
 * Runs Connection, the stop flag and the busy hook against real SQLite files, with a new temporary
 * folder for each test that opens one. Failures come from broken constraints, from the fault hook,
 * which refuses a statement by its text, and from a failing VFS that breaks one read or write
 * under an open transaction. The stop and busy tests depend on statements that run for many
 * thousand SQLite steps, since both mechanisms act from inside a running statement. Fault hook
 * state is static, so a test that sets it must clear it again.
 */
#include "dao/storage/connection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/error_from.h"
#include "tests/support/failing_vfs.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Counts through a connection of its own, so the result is what the file holds after commit, not
// what another connection still has pending. A count(*) yields one row even for an empty table, so
// the result of Step needs no test.
int64_t QueryCount(const std::string& path, const std::string& table) {
  auto connection = Connection::Open(path, OpenMode::kReadOnly);
  auto statement = connection->Prepare("SELECT count(*) FROM " + QuoteIdentifier(table));
  statement.Step();
  return statement.Int(0);
}

// An inner quote is doubled and the whole is wrapped: a"b c has one double quote inside and comes
// out with two, plus the outer pair.
TEST(QuoteTest, DoublesInnerQuotes) {
  EXPECT_EQ(QuoteIdentifier("a\"b c"), "\"a\"\"b c\"");
  EXPECT_EQ(QuoteLiteral("O'Brien"), "'O''Brien'");
}

TEST(ConnectionTest, NamesWithQuotesAndReservedWordsRoundTrip) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("a.db"), OpenMode::kCreate);
  // One name joins a reserved word, both kinds of quote, spaces and a letter outside ASCII, so
  // leaving out any part of the quoting breaks the CREATE.
  std::string table = "select \"from\" 'x' ñ";
  db->Exec("CREATE TABLE " + QuoteIdentifier(table) + " (" + QuoteIdentifier("order") + " TEXT)");
  auto insert = db->Prepare("INSERT INTO " + QuoteIdentifier(table) + " VALUES (?1)");
  insert.BindText(1, "it's");
  // An INSERT returns no rows, so false here means that it ran to its end; the row is written by
  // this very call.
  EXPECT_FALSE(insert.Step());
  auto select =
      db->Prepare("SELECT " + QuoteIdentifier("order") + " FROM " + QuoteIdentifier(table));
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(select.Text(0), "it's");
}

// Asked of the schema SQLite holds, so what the open transaction made and
// dropped counts, and only tables do.
TEST(ConnectionTest, HasTableKnowsTablesAsTheOpenTransactionLeftThem) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("a.db"), OpenMode::kCreate);
  db->Exec(
      "CREATE TABLE kept (a); CREATE TABLE gone (a); CREATE VIEW v AS SELECT 1;"
      " CREATE INDEX i ON kept (a)");
  db->Exec("BEGIN; CREATE TABLE made (a); DROP TABLE gone");
  // KEPT is found because SQLite ignores ASCII case in names. The view and the index share the
  // schema with the tables but are not tables, and made and gone show the state inside the
  // transaction, before any commit.
  const std::pair<const char*, bool> cases[] = {
      {"kept", true}, {"KEPT", true}, {"made", true},          {"gone", false},
      {"v", false},   {"i", false},   {"sqlite_schema", true}, {"missing", false},
  };
  for (const auto& [name, found] : cases) EXPECT_EQ(db->HasTable(name), found) << name;
  // The rollback undoes both the CREATE and the DROP, so the two answers must swap.
  db->Exec("ROLLBACK");
  EXPECT_FALSE(db->HasTable("made"));
  EXPECT_TRUE(db->HasTable("gone"));
}

struct ConstraintCase {
  const char* sql;
  int32_t number;
};

TEST(ConnectionTest, ConstraintFailuresCarryEngineNumbers) {
  // Each row breaks one constraint and meets the other two, so the number can come from nowhere
  // else: k = 1 is already taken, r is NULL, and c = -1 fails c > 0.
  const ConstraintCase cases[] = {
      {"INSERT INTO t (k, r, c) VALUES (1, 1, 1)", 3022},
      {"INSERT INTO t (k, r, c) VALUES (2, NULL, 1)", 3314},
      {"INSERT INTO t (k, r, c) VALUES (3, 1, -1)", 3317},
  };
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("c.db"), OpenMode::kCreate);
  db->Exec(
      "CREATE TABLE t (k INTEGER UNIQUE, r INT NOT NULL, c INT CHECK (c > 0));"
      "INSERT INTO t VALUES (1, 1, 1);");
  for (const auto& c : cases) {
    try {
      db->Exec(c.sql);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.sql << " did not fail";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), c.number) << c.sql << ": " << e.description();
    }
  }
}

// Only kCreate may make a file; a read-write open of an absent one must report 3024 rather than
// leave an empty database behind.
TEST(ConnectionTest, OpeningAMissingFileReadWriteFails) {
  testing::TempDir dir;
  try {
    Connection::Open(dir.File("missing.db"), OpenMode::kReadWrite);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 3024);
  }
}

// A run's copy of a WAL file, under names a URI would read otherwise: read
// as it is, with temporary tables of the reader's own, and nothing made beside it.
TEST(ConnectionTest, AnImmutableFileIsReadWithNothingMadeBesideIt) {
  // In a URI a question mark starts the query, a hash the fragment and a percent sign an escape.
  // Unescaped, the second name would open a file called "what" with immutable turned off.
  for (const char* name : {"plain.db", "what?immutable=0.db", "a#b.db", "100%.db", "sp ace.db"}) {
    testing::TempDir dir;
    const std::string path = dir.File(name);
    {
      // The inner scope closes the writer before the reader opens. Closing the last connection
      // moves the WAL into the file and removes -wal and -shm, while the header still says WAL.
      auto writer = Connection::Open(path, OpenMode::kCreate);
      writer->Exec("PRAGMA journal_mode = WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);");
    }
    auto reader = Connection::Open(path, OpenMode::kImmutable);
    // Temporary tables live in a database apart from the main file, so they can be written
    // although the main file is read only.
    reader->Exec("CREATE TEMP TABLE n(k); INSERT INTO n VALUES (2);");
    auto rows = reader->Prepare("SELECT count(*) FROM t WHERE a IN (SELECT k FROM temp.n)");
    ASSERT_TRUE(rows.Step()) << name;
    // t holds 1 and 2 and n holds only 2, so one row matches.
    EXPECT_EQ(rows.Int(0), 1) << name;
    EXPECT_THROW(reader->Exec("INSERT INTO t VALUES (3)"), Error) << name;
    // The folder holds the database alone: a -wal, -shm or journal file would raise the count to
    // 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << name;
  }
}

TEST(ConnectionTest, FaultHookFailsTheNamedStatement) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("f.db"), OpenMode::kCreate);
  Connection::SetFaultHook(
      [](std::string_view sql) { return sql.starts_with("CREATE") ? SQLITE_FULL : SQLITE_OK; });
  EXPECT_THROW(db->Exec("CREATE TABLE t (a)"), Error);
  // Without this the static hook would go on failing each CREATE in the tests that follow. The
  // same statement then succeeds, which shows that the refused one left no table.
  Connection::SetFaultHook(nullptr);
  db->Exec("CREATE TABLE t (a)");
}

// When a failed write makes SQLite roll the whole transaction back (a full
// disk, an I/O error), that failure is what every later statement reports,
// not "no such savepoint", and nothing runs outside the transaction until
// it is rolled back.
TEST(ConnectionTest, ATransactionLostToAFailedWriteKeepsItsFirstError) {
  struct Case {
    int error;
    int32_t number;
  };
  for (const Case& c : {Case{SQLITE_FULL, 3026}, Case{SQLITE_IOERR_WRITE, 3043}}) {
    testing::TempDir dir;
    const std::string path = dir.File("a.db");
    Connection::Open(path, OpenMode::kCreate)->Exec("CREATE TABLE t (a, b)");
    // The table is made before the failing VFS exists, and the connection under test is opened
    // after it.
    testing::FailingVfs vfs(true);
    auto connection = Connection::Open(path, OpenMode::kReadWrite);
    // Two cached pages cannot hold the million-byte row below, so SQLite must write to the file
    // during the INSERT and meets the failure there instead of at a commit.
    connection->Exec("PRAGMA cache_size = 2; BEGIN; SAVEPOINT s");
    vfs.FailNth(1, testing::Kinds(testing::IoKind::kWrite), c.error, true);
    int32_t first = 0;
    try {
      // One row needs no statement journal: a failure ends the transaction.
      connection->Exec("INSERT INTO t VALUES (1, randomblob(1000000))");
    } catch (const Error& error) {
      first = error.number();
    }
    ASSERT_EQ(first, c.number);
    // Autocommit is on again when no transaction is open, which proves that SQLite itself rolled
    // back. Without that, the loop below would test nothing.
    ASSERT_NE(sqlite3_get_autocommit(connection->handle()), 0) << "SQLite kept the transaction";
    for (const char* later : {"ROLLBACK TO s", "INSERT INTO t VALUES (1, 2)", "RELEASE s"}) {
      try {
        connection->Exec(later);
        ADD_FAILURE() << later << " ran outside its transaction";
      } catch (const Error& error) {
        EXPECT_EQ(error.number(), c.number) << later;
      }
    }
    // SQLite has no transaction left to end here; this only clears the connection's lost state,
    // after which statements run again.
    connection->Exec("ROLLBACK");
    vfs.Reset();
    connection->Exec("INSERT INTO t VALUES (1, 2)");
    auto count = connection->Prepare("SELECT count(*) FROM t");
    ASSERT_TRUE(count.Step());
    // Only the insert after the ROLLBACK counts: the large row was undone and the one tried in the
    // loop never ran.
    EXPECT_EQ(count.Int(0), 1);
  }
}

// Twenty million rows: long enough that only a stop ends it early.
constexpr const char* kLongCount =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000000) "
    "SELECT count(noted(x)) FROM c";

// noted(x) returns x and marks that the statement has begun its work.
void RegisterNoted(Connection& db, std::atomic<bool>& begun) {
  // SQLite keeps the address of begun as user data, so begun must outlive each statement that
  // calls noted. The callback captures nothing because SQLite takes a plain function pointer.
  sqlite3_create_function(
      db.handle(), "noted", 1, SQLITE_UTF8, &begun,
      [](sqlite3_context* context, int, sqlite3_value** values) {
        static_cast<std::atomic<bool>*>(sqlite3_user_data(context))->store(true);
        sqlite3_result_value(context, values[0]);
      },
      nullptr, nullptr);
}

TEST(StopFlagTest, ARaisedFlagStopsAStatementAndALoweredOneLetsItRun) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("s.db"), OpenMode::kCreate);
  std::atomic<bool> begun{false};
  RegisterNoted(*db, begun);
  std::atomic<bool> flag{true};
  {
    StopFlagScope scope(flag);
    auto statement = db->Prepare(kLongCount);
    // The flag is already up, yet Prepare above succeeds: the stop arrives while the statement is
    // stepping.
    const Error error = testing::ErrorFrom([&] { statement.Step(); });
    EXPECT_EQ(error.number(), 3000);
    EXPECT_NE(error.description().find("interrupt"), std::string::npos) << error.description();
    // Lowering the flag inside the same scope is enough; one interrupt does not spoil the
    // connection for the next statement.
    flag = false;
    auto short_count = db->Prepare("SELECT count(*) FROM (SELECT 1 UNION SELECT 2)");
    ASSERT_TRUE(short_count.Step());
    EXPECT_EQ(short_count.Int(0), 2);
  }
  flag = true;  // out of its scope the flag is no longer looked at
  auto after = db->Prepare("SELECT 7");
  ASSERT_TRUE(after.Step());
  EXPECT_EQ(after.Int(0), 7);
}

TEST(StopFlagTest, AFlagRaisedByAnotherThreadStopsAStatementInItsMiddle) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("s.db"), OpenMode::kCreate);
  std::atomic<bool> begun{false};
  RegisterNoted(*db, begun);
  std::atomic<bool> flag{false};
  // Waits until noted has seen its first row, so the flag rises in the middle of the statement and
  // not before it starts.
  std::thread stopper([&] {
    while (!begun.load()) std::this_thread::yield();
    flag = true;
  });
  StopFlagScope scope(flag);
  auto statement = db->Prepare(kLongCount);
  const int32_t number = testing::ErrorNumberOf([&] { statement.Step(); });
  // Joined before the check, so the thread is finished with flag and begun before they go out of
  // scope.
  stopper.join();
  EXPECT_EQ(number, 3000);
}

// A statement long enough for SQLite's machine to take many thousand steps.
constexpr const char* kLongStatement =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
    "SELECT count(*) FROM n";

int64_t CountOf(Connection& db, const char* sql) {
  auto statement = db.Prepare(sql);
  statement.Step();
  return statement.Int(0);
}

TEST(ConnectionTest, BusyHookRunsInsideALongStatementWhileItsScopeLasts) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("b.db"), OpenMode::kCreate);
  int calls = 0;
  {
    // The hook runs on the thread that steps the statement, so a plain int can count its calls.
    BusyHookScope scope([&] { ++calls; });
    EXPECT_EQ(CountOf(*db, kLongStatement), 200000);
    EXPECT_GT(calls, 0);
  }
  const int during_scope = calls;
  CountOf(*db, kLongStatement);
  EXPECT_EQ(calls, during_scope);
}

TEST(ConnectionTest, BusyHookScopesNestAndAThrowingHookLeavesTheStatementWhole) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("b.db"), OpenMode::kCreate);
  int outer = 0;
  BusyHookScope outer_scope([&] { ++outer; });
  {
    // The exception must not pass through SQLite's C frames or stop the statement, so the full
    // count of 200000 still comes back.
    BusyHookScope inner_scope([] { throw Error(5, "refused"); });
    EXPECT_EQ(CountOf(*db, kLongStatement), 200000);
  }
  // Only the innermost hook is called; the outer one stays silent until the inner scope ends and
  // brings it back.
  EXPECT_EQ(outer, 0);
  CountOf(*db, kLongStatement);
  EXPECT_GT(outer, 0);
}

// A disk error that makes SQLite roll the open transaction back on its own:
// the statements after it fail with that error instead of committing one by
// one, and a ROLLBACK still runs.
TEST(ConnectionTest, ATransactionSqliteRolledBackFailsEveryLaterStatement) {
  testing::TempDir dir;
  const std::string path = dir.File("a.db");
  {
    auto setup = Connection::Open(path, OpenMode::kCreate);
    // The 2000 rows of 500 characters fill about a megabyte, far beyond the two-page cache set
    // below, so the UPDATE has to read from the file and meets the failing read.
    setup->Exec("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT); CREATE TABLE u (a)");
    setup->Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO t SELECT i, printf('%0500d', i) FROM n");
  }
  testing::FailingVfs vfs(true);
  auto connection = Connection::Open(path, OpenMode::kReadWrite);
  connection->Exec("PRAGMA cache_size = 2");
  connection->Exec("BEGIN");
  // This pending row is the witness: if anything committed after the failure, the final count of u
  // would not be 0.
  connection->Exec("INSERT INTO u VALUES (1)");
  vfs.FailNth(1, testing::Kinds(testing::IoKind::kRead));
  int32_t first = 0;
  try {
    connection->Exec("UPDATE t SET b = b || 'x'");
  } catch (const Error& error) {
    first = error.number();
  }
  ASSERT_EQ(first, 3043);
  ASSERT_NE(sqlite3_get_autocommit(connection->handle()), 0) << "SQLite kept the transaction";
  // SELECT 1 touches no table and would succeed by itself, so its failure shows that the
  // connection refuses it.
  for (const char* later : {"INSERT INTO u VALUES (2)", "DELETE FROM t", "SELECT 1", "COMMIT"}) {
    try {
      connection->Exec(later);
      ADD_FAILURE() << later << " ran outside the transaction";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), first) << later;
    }
  }
  try {
    connection->Exec("ROLLBACK");
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 3000) << "no transaction to roll back, and no other error";
  }
  // Closed first, so that the counts come from the file as a new connection finds it.
  connection.reset();
  EXPECT_EQ(QueryCount(path, "u"), 0);
  EXPECT_EQ(QueryCount(path, "t"), 2000);
}

}  // namespace
}  // namespace dbupdate::dao
