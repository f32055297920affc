// A run ended early by the program that embeds it: by its host's answer after
// a progress step, or by DBUpdate::Cancel from another thread. Either way
// the run ends as on an error, with its own number, and the target is as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "dbupdate/dbupdate.h"
#include "messages/catalogue.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::FileBytes;
using testing::RunFixture;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void ExpectCancelledAndAsBefore(const RunFixture& run, const std::optional<Error>& error,
                                bool save_backup) {
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kErrUserInterrupt);
  EXPECT_EQ(error->description(),
            "The update was interrupted: the program running it asked it to stop.");
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kError);
  EXPECT_TRUE(FileBytes(run.target) == run.original);
  EXPECT_EQ(Exists(run.backup), save_backup);
}

struct StopPoint {
  const char* progress_line;
  bool save_backup;
};

// From the first step to the last one before the compacted file takes the
// target's place, with and without a backup kept.
constexpr StopPoint kStopPoints[] = {
    {"Preparing...", false},
    {"Reading information...", true},
    {"Verifying previous relations...", false},
    {"Verifying table 1", true},
    {"Verifying table 3", false},
    {"Verifying indexes...", true},
    {"Finishing update...", false},
    {"Compacting database...", true},
    {"Database structure updated.", false},
    {"Database structure updated.", true},
};

TEST(CancelTest, TheHostsAnswerAtAnyStepEndsTheRunWithTheTargetAsBefore) {
  for (const StopPoint& point : kStopPoints) {
    SCOPED_TRACE(point.progress_line);
    RunFixture run;
    run.control.SetSaveBackup(point.save_backup);
    run.host.CancelWhenTextStartsWith(point.progress_line);
    ExpectCancelledAndAsBefore(run, run.Run(), point.save_backup);
  }
}

TEST(CancelTest, ACancelledRunLeavesTheControlReadyForTheNextRun) {
  RunFixture run;
  run.host.CancelWhenTextStartsWith("Verifying table ");
  ASSERT_TRUE(run.Run());
  run.host.CancelWhenTextStartsWith("no such line");
  run.control.SetDBRef(run.reference);  // the lock is released: a write is taken
  EXPECT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
  EXPECT_EQ(run.TargetTables(), (std::vector<std::string>{"Categories", "Customers", "Lines"}));
}

TEST(CancelTest, TheTextFollowsTheLanguage) {
  RunFixture run;
  run.control.SetLanguage(dbuSpanish);
  run.host.CancelWhenTextStartsWith(GetMessage(2));
  const std::optional<Error> error = run.Run();
  run.control.SetLanguage(dbuEnglish);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kErrUserInterrupt);
  EXPECT_EQ(error->description(),
            "La actualización fue interrumpida: el programa que la ejecuta pidió detenerla.");
}

// The request comes from a thread of the program's own while the run works;
// the run ends at its next step whatever it was doing then.
TEST(CancelTest, ARequestFromAnotherThreadEndsTheRunWithTheTargetAsBefore) {
  for (const char* line : {"Reading information...", "Verifying table 2", "Compacting"}) {
    SCOPED_TRACE(line);
    HeadlessHost host;
    RunFixture run;
    DBUpdate control(host);
    control.SetDBRef(run.reference);
    control.SetDBToUpdate(run.target);
    host.SetProgressListener([&, line](std::string_view text) {
      if (text.starts_with(line)) std::thread([&] { control.Cancel(); }).join();
      return true;
    });
    std::optional<Error> error;
    try {
      control.Update();
    } catch (const Error& e) {
      error = e;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->number(), kErrUserInterrupt);
    EXPECT_TRUE(FileBytes(run.target) == run.original);
    EXPECT_FALSE(Exists(run.backup));
  }
}

TEST(CancelTest, ARequestWithoutARunIsForgotten) {
  RunFixture run;
  run.control.Cancel();
  EXPECT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
}

}  // namespace
}  // namespace dbupdate
