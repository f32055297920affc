// A run cancelled in the middle of a statement, as the command's signal
// handlers cancel it: one of the engine's, the compaction's; and while the
// keep-or-discard question waits, which the cancel then closes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "dao/storage/connection.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::RunFixture;

class DoUpdateStopTest : public ::testing::Test {
 protected:
  ~DoUpdateStopTest() override { dao::Connection::SetFaultHook({}); }
};

TEST_F(DoUpdateStopTest, ACancelInTheMiddleOfAStatementEndsTheRunWithTheTargetAsItWas) {
  struct Case {
    const char* sql;  // the start of the statement the cancel comes in
    bool save_backup;
  };
  for (const Case& c : {Case{"VACUUM", false}, Case{"VACUUM", true}, Case{"ALTER TABLE", false},
                        Case{"CREATE TABLE", true}}) {
    RunFixture run;
    run.control.SetSaveBackup(c.save_backup);
    int seen = 0;
    dao::Connection::SetFaultHook([&](std::string_view sql) {
      if (sql.starts_with(c.sql) && seen++ == 0) run.control.Cancel();
      return SQLITE_OK;
    });
    const std::optional<Error> error = run.Run();
    dao::Connection::SetFaultHook({});
    ASSERT_GT(seen, 0) << c.sql;
    ASSERT_TRUE(error) << c.sql;
    EXPECT_EQ(error->number(), kErrUserInterrupt) << c.sql;
    EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kError) << c.sql;
    EXPECT_EQ(testing::FileBytes(run.target), run.original) << c.sql;
    EXPECT_TRUE(run.LeftScratch().empty()) << c.sql;
    EXPECT_EQ(std::filesystem::exists(run.backup), c.save_backup) << c.sql;
    if (c.save_backup) {
      EXPECT_EQ(testing::FileBytes(run.backup), run.original) << c.sql;
    }
  }
}

TEST_F(DoUpdateStopTest, ACancelWhileTheQuestionWaitsClosesItAndTheRunEndsAsKeep) {
  for (bool save_backup : {false, true}) {
    RunFixture run(testing::kIncompleteReferenceSql);
    run.control.SetSaveBackup(save_backup);
    run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
    run.host.AnswerMessageBox(kMbResultOk);
    run.host.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kClosed);
    run.host.WhenAsked([&] { run.control.Cancel(); });
    ASSERT_FALSE(run.Run()) << save_backup;
    EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kKept);
    EXPECT_EQ(run.QueryTarget("SELECT name FROM pragma_table_info('Customers') WHERE name='Email'"),
              std::vector<std::string>{"Email"});
    EXPECT_EQ(std::filesystem::exists(run.backup), save_backup);
    EXPECT_TRUE(run.LeftScratch().empty());
  }
}

// The cancel comes as the quarantine writes the row a new key removes: the
// target stays as it was and no quarantine file is left.
TEST_F(DoUpdateStopTest, ACancelWhileTheQuarantineWritesLeavesNeitherFileChanged) {
  for (bool save_backup : {false, true}) {
    RunFixture run(testing::kIncompleteReferenceSql);
    run.control.SetSaveBackup(save_backup);
    run.control.SetRegisterDeletionForWrongValues(dbuAutoDeletion);
    int seen = 0;
    dao::Connection::SetFaultHook([&](std::string_view sql) {
      if (sql.starts_with("INSERT INTO") && sql.find("dbu_reason") != std::string_view::npos &&
          seen++ == 0) {
        run.control.Cancel();
      }
      return SQLITE_OK;
    });
    const std::optional<Error> error = run.Run();
    dao::Connection::SetFaultHook({});
    ASSERT_GT(seen, 0) << save_backup;
    ASSERT_TRUE(error) << save_backup;
    EXPECT_EQ(error->number(), kErrUserInterrupt) << save_backup;
    EXPECT_EQ(testing::FileBytes(run.target), run.original) << save_backup;
    EXPECT_FALSE(std::filesystem::exists(run.dir.File("shop.quarantine.db"))) << save_backup;
    EXPECT_TRUE(run.LeftScratch().empty()) << save_backup;
  }
}

}  // namespace
}  // namespace dbupdate
