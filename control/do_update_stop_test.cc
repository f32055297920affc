// A run asked to stop, as the command's signal handlers ask it: at a
// progress point of the engine, in the middle of a long statement of the
// engine or of the compaction, and while the keep-or-discard question waits.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

#include "common/stop_request.h"
#include "dao/storage/connection.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::RunFixture;

class DoUpdateStopTest : public ::testing::Test {
 protected:
  ~DoUpdateStopTest() override {
    dao::Connection::SetFaultHook({});
    ForgetStop();
  }
};

// Asks for the stop as a signal would, when a statement starting with
// sql_prefix is about to run: it is then interrupted while it runs.
void StopDuringStatement(const std::string& sql_prefix, int signal_number) {
  dao::Connection::SetFaultHook([sql_prefix, signal_number](std::string_view sql) {
    if (sql.starts_with(sql_prefix)) RequestStop(signal_number);
    return SQLITE_OK;
  });
}

TEST_F(DoUpdateStopTest, AStoppedRunEndsAsAnErrorWithTheTargetAsItWas) {
  struct Case {
    const char* text;  // a progress text to stop at, or ""
    const char* sql;   // else the start of a statement to stop in
    int signal_number;
    const char* name;
    bool save_backup;
  };
  const Case cases[] = {
      {"Verifying table 1", "", SIGINT, "SIGINT", false},
      {"Verifying relations", "", SIGTERM, "SIGTERM", true},
      {"Reading information", "", SIGHUP, "SIGHUP", false},
      {"Compacting database", "", SIGINT, "SIGINT", true},
      {"", "VACUUM", SIGTERM, "SIGTERM", false},
      {"", "VACUUM", SIGINT, "SIGINT", true},
      {"", "ALTER TABLE", SIGINT, "SIGINT", false},
  };
  for (const Case& c : cases) {
    const std::string point = std::string(c.text) + c.sql;
    RunFixture run;
    run.control.SetSaveBackup(c.save_backup);
    if (*c.text) {
      run.host.WhenText(c.text, [&] { RequestStop(c.signal_number); });
    } else {
      StopDuringStatement(c.sql, c.signal_number);
    }
    const std::optional<Error> error = run.Run();
    dao::Connection::SetFaultHook({});
    ASSERT_TRUE(error) << point;
    EXPECT_EQ(error->number(), kErrUserInterrupt) << point;
    EXPECT_EQ(error->description(), std::string("The update was interrupted: ") + c.name) << point;
    EXPECT_EQ(StopSignal(), c.signal_number) << point;
    EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kError) << point;
    EXPECT_EQ(testing::FileBytes(run.target), run.original) << point;
    EXPECT_TRUE(run.LeftScratch().empty()) << point;
    EXPECT_EQ(std::filesystem::exists(run.backup), c.save_backup) << point;
    ForgetStop();
  }
}

TEST_F(DoUpdateStopTest, AStopWhileTheQuestionWaitsClosesItAndTheRunEndsAsKeep) {
  for (bool save_backup : {false, true}) {
    RunFixture run(testing::kIncompleteReferenceSql);
    run.control.SetSaveBackup(save_backup);
    run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
    run.host.AnswerMessageBox(kMbResultOk);
    run.host.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kClosed);
    run.host.WhenAsked([] { RequestStop(SIGINT); });
    ASSERT_FALSE(run.Run()) << save_backup;
    EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kKept);
    EXPECT_EQ(StopSignal(), 0) << "the stop was the question's answer";
    EXPECT_EQ(run.QueryTarget("SELECT name FROM pragma_table_info('Customers') WHERE name='Email'"),
              std::vector<std::string>{"Email"});
    EXPECT_EQ(std::filesystem::exists(run.backup), save_backup);
    EXPECT_TRUE(run.LeftScratch().empty());
  }
}

TEST_F(DoUpdateStopTest, AStopTakenUpByOneRunDoesNotStopTheNext) {
  RunFixture first;
  first.host.WhenText("Verifying table 1", [] { RequestStop(SIGTERM); });
  ASSERT_TRUE(first.Run());
  RunFixture second;
  EXPECT_FALSE(second.Run());
  EXPECT_EQ(second.control.LastRunOutcome(), RunOutcome::kUpdated);
}

}  // namespace
}  // namespace dbupdate
