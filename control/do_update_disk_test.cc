// Runs over the files applications really leave: a WAL whose frames the
// file does not hold yet, a link to the target, a target of another owner,
// a reference others read at the same time, a writer that tries to get in
// during a run.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dao/storage/connection.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::RunFixture;

std::vector<std::string> Query(const std::string& path, const std::string& sql) {
  auto connection = dao::Connection::Open(path, dao::OpenMode::kReadOnly);
  auto statement = connection->Prepare(sql);
  std::vector<std::string> rows;
  while (statement.Step()) rows.push_back(statement.Text(0));
  return rows;
}

// Leaves at path a WAL database whose last commit is only in its -wal, as
// an application that crashed or still runs leaves it.
void MakeTargetWithFramesOnlyInItsWal(const RunFixture& run, const std::string& path) {
  const std::string live = run.dir.File("live.db");
  std::filesystem::copy_file(run.target, live);
  auto connection = dao::Connection::Open(live, dao::OpenMode::kReadWrite);
  connection->Exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
  connection->Exec("INSERT INTO Customers VALUES (3, 'Cy'); CREATE TABLE Notes (Text TEXT);");
  connection->Exec("INSERT INTO Notes VALUES ('only in the wal')");
  std::filesystem::remove(path);
  std::filesystem::copy_file(live, path);
  std::filesystem::copy_file(live + "-wal", path + "-wal");
  connection.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(live + suffix);
}

TEST(DoUpdateDiskTest, AWalTargetKeepsItsCommittedFramesAndItsJournalMode) {
  for (bool save_backup : {false, true}) {
    RunFixture run;
    MakeTargetWithFramesOnlyInItsWal(run, run.target);
    ASSERT_GT(std::filesystem::file_size(run.target + "-wal"), 0u);
    run.control.SetSaveBackup(save_backup);
    ASSERT_FALSE(run.Run()) << save_backup;
    EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
    // As SQLite leaves a WAL file its last connection closed: nothing beside it.
    for (const char* companion : {"-wal", "-shm"}) {
      EXPECT_FALSE(std::filesystem::exists(run.target + companion)) << companion;
    }
    EXPECT_EQ(Query(run.target, "SELECT Name FROM Customers ORDER BY CustomerID"),
              (std::vector<std::string>{"Ana", "Ben", "Cy"}));
    // Notes is not in the reference: the run took it out of the file.
    EXPECT_TRUE(Query(run.target, "SELECT name FROM sqlite_schema WHERE name = 'Notes'").empty());
    EXPECT_EQ(Query(run.target, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(Query(run.target, "SELECT name FROM pragma_table_info('Customers')").size(), 3u);
    EXPECT_TRUE(run.LeftScratch().empty());
    ASSERT_EQ(std::filesystem::exists(run.backup), save_backup);
    if (save_backup) {
      // The backup is the target as it stood, the WAL's rows in it.
      EXPECT_EQ(Query(run.backup, "SELECT Text FROM Notes"),
                std::vector<std::string>{"only in the wal"});
      EXPECT_EQ(Query(run.backup, "SELECT name FROM pragma_table_info('Customers')").size(), 2u);
    }
  }
}

TEST(DoUpdateDiskTest, AWalTargetThatIsDiscardedIsAsItWasInWalMode) {
  RunFixture run(testing::kIncompleteReferenceSql);
  MakeTargetWithFramesOnlyInItsWal(run, run.target);
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  run.host.AnswerMessageBox(kMbResultOk);
  run.host.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kDiscard);
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kDiscarded);
  EXPECT_EQ(Query(run.target, "SELECT Text FROM Notes"),
            std::vector<std::string>{"only in the wal"});
  EXPECT_EQ(Query(run.target, "SELECT name FROM pragma_table_info('Customers')").size(), 2u);
  EXPECT_EQ(Query(run.target, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_FALSE(std::filesystem::exists(run.backup));
  EXPECT_TRUE(run.LeftScratch().empty());
}

// The target stays the file it was: reached through a link, owned by
// another user with its own mode, it keeps all three.
TEST(DoUpdateDiskTest, ALinkedTargetOfAnotherOwnerStaysThatFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file another owner";
  struct Case {
    bool through_link;
    mode_t mode;
    bool save_backup;
  };
  for (const Case& c : {Case{true, 0640, false}, Case{true, 0600, true}, Case{false, 0604, true}}) {
    RunFixture run;
    ASSERT_EQ(::chown(run.target.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(run.target.c_str(), c.mode), 0);
    const std::string link = run.dir.File("current.db");
    std::filesystem::create_symlink(run.target, link);
    if (c.through_link) run.control.SetDBToUpdate(link);
    run.control.SetSaveBackup(c.save_backup);
    ASSERT_FALSE(run.Run()) << c.mode;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.mode;
    EXPECT_EQ(std::filesystem::read_symlink(link), run.target) << c.mode;
    EXPECT_EQ(Query(link, "SELECT name FROM pragma_table_info('Customers')").size(), 3u);
    struct stat status {};
    ASSERT_EQ(::stat(run.target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u) << c.mode;
    EXPECT_EQ(status.st_gid, 4322u) << c.mode;
    EXPECT_EQ(status.st_mode & 07777, c.mode) << c.mode;
    EXPECT_TRUE(run.LeftScratch().empty());
    EXPECT_EQ(std::filesystem::exists(run.backup), c.save_backup) << c.mode;
  }
}

TEST(DoUpdateDiskTest, TheReferenceIsSharedWithItsReadersAndNeverWritten) {
  for (bool wal : {false, true}) {
    RunFixture run;
    if (wal) {
      auto connection = dao::Connection::Open(run.reference, dao::OpenMode::kReadWrite);
      connection->Exec("PRAGMA journal_mode = WAL");
    }
    const std::string before = testing::FileBytes(run.reference);
    // A reader in the middle of a transaction, as an application would be.
    auto reader = dao::Connection::Open(run.reference, dao::OpenMode::kReadOnly);
    reader->Exec("BEGIN");
    auto rows = reader->Prepare("SELECT count(*) FROM sqlite_schema");
    ASSERT_TRUE(rows.Step());
    ASSERT_FALSE(run.Run()) << wal;
    EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
    rows = reader->Prepare("SELECT 1");
    reader->Exec("COMMIT");
    EXPECT_EQ(testing::FileBytes(run.reference), before) << wal;
  }
}

// From the moment the backup is taken nothing else may commit: a writer
// that tries while the run works is turned away, and the run's result is
// the backup plus the run's own changes only.
TEST(DoUpdateDiskTest, NoOtherWriterGetsInDuringARun) {
  for (const char* point :
       {"Verifying table", "Compacting database", "Database structure updated"}) {
    RunFixture run;
    run.control.SetSaveBackup(true);
    int refused = 0;
    run.host.WhenText(point, [&] {
      auto writer = dao::Connection::Open(run.target, dao::OpenMode::kReadWrite);
      try {
        writer->Exec("INSERT INTO Customers (CustomerID, Name) VALUES (9, 'Intruder')");
      } catch (const Error& error) {
        EXPECT_EQ(error.number(), 3045) << point;
        ++refused;
      }
    });
    ASSERT_FALSE(run.Run()) << point;
    EXPECT_GT(refused, 0) << point;
    EXPECT_EQ(Query(run.target, "SELECT Name FROM Customers ORDER BY CustomerID"),
              (std::vector<std::string>{"Ana", "Ben"}))
        << point;
    EXPECT_EQ(testing::FileBytes(run.backup), run.original) << point;
  }
}

}  // namespace
}  // namespace dbupdate
