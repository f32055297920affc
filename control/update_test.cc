/*
 * Runs whole updates on files in a directory of the fixture, then checks the error, the order of
 * the host calls, the bytes of the target and the recorded outcome. The fixture supplies the
 * reference, the target, a control and a scripted host, and its Run returns the error that Update
 * raised, or nothing. The last test uses a host of its own that calls back into the control while
 * a run is going on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "control/pending_error.h"
#include "dao/storage/password_lock.h"
#include "dbupdate/dbupdate.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::RunFixture;

// Compares whole strings, so "show" does not match "show:modal"; the modal test depends on that.
bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(UpdateTest, BadFileNamesRaiseTheirErrorBeforeAnythingChanges) {
  RunFixture run;
  const std::string missing = run.dir.File("missing.db");
  // The rows follow the order of the checks in Update: with both names empty the reference is
  // reported, and a missing file is reported before equal names are. A directory counts as not
  // found. The last row names an existing file twice, so it gets as far as the comparison.
  const struct {
    std::string reference;
    std::string target;
    int32_t number;
    std::string description;
  } cases[] = {
      {"", "", 4567, "File DBRef not set"},
      {"", run.target, 4567, "File DBRef not set"},
      {run.reference, "", 4568, "File DBToUpdate not set"},
      {missing, run.target, 4569, "File DBRef " + missing + " not found"},
      {run.dir.path().string(), run.target, 4569,
       "File DBRef " + run.dir.path().string() + " not found"},
      {run.reference, missing, 4570, "File DBToUpdate " + missing + " not found"},
      {run.target, run.target, 4571, "The files DBToUpdate and DBRef must be different"},
  };
  // A value other than the default 0, so a refused run that touched the pointer would show.
  run.host.SetMousePointer(5);
  run.host.TakeCalls();
  for (const auto& c : cases) {
    run.control.SetDBRef(c.reference);
    run.control.SetDBToUpdate(c.target);
    const std::optional<Error> error = run.Run();
    ASSERT_TRUE(error) << c.description;
    EXPECT_EQ(error->number(), c.number);
    EXPECT_EQ(error->description(), c.description);
    EXPECT_EQ(error->source(), "");
  }
  EXPECT_EQ(run.host.pointer(), 5);
  // Update sets the start time after the names have passed, so a refused run leaves it unset.
  EXPECT_EQ(run.control.ElapsedTime(), "0 seconds");
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kNone);
  EXPECT_EQ(run.host.CallsStartingWith("window:").size(), 0u);
  EXPECT_EQ(testing::FileBytes(run.target), run.original);
  EXPECT_FALSE(std::filesystem::exists(run.backup));
}

TEST(UpdateTest, TheSpanishDescriptionsFollowTheLanguage) {
  RunFixture run;
  run.control.SetLanguage(dbuSpanish);
  run.control.SetDBRef("");
  EXPECT_EQ(run.Run()->description(), "Archivo DBRef no especificado");
}

TEST(UpdateTest, ACompletedRunShowsItsWindowTitleAndPointerInOrder) {
  RunFixture run;
  run.host.SetMousePointer(5);
  // Drops the call that setting the pointer has just recorded; the expected list begins with the
  // run's own pointer:11.
  run.host.TakeCalls();
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
  const std::vector<std::string> calls = run.host.calls();
  const std::vector<std::string> expected_start = {
      "pointer:11", "window:new", "title:Updating database structure... Please wait",
      "text:Preparing...", "show"};
  ASSERT_GE(calls.size(), expected_start.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), expected_start);
  EXPECT_TRUE(Has(calls, "title:Operation finished."));
  EXPECT_TRUE(Has(calls, "text:Database structure updated."));
  // The window goes last, yet the pointer is 5 again: it was put back before the unload.
  EXPECT_EQ(calls.back(), "unload");
  EXPECT_EQ(run.host.pointer(), 5);
  EXPECT_NE(run.control.ElapsedTime(), "");
}

TEST(UpdateTest, RunHideMovesTheWindowOffScreenBeforeItShows) {
  RunFixture run;
  run.control.SetRunHide(true);
  ASSERT_FALSE(run.Run());
  const std::vector<std::string> calls = run.host.calls();
  const auto offscreen = std::find(calls.begin(), calls.end(), "offscreen");
  ASSERT_NE(offscreen, calls.end());
  // Both iterators point into the same copy of the calls, so comparing them compares the order of
  // the calls.
  EXPECT_LT(offscreen, std::find(calls.begin(), calls.end(), "show"));
}

TEST(UpdateTest, TheRunsErrorIsRaisedAfterTheWindowHasGoneWithTheDefaultPointer) {
  RunFixture run;
  testing::LockWithPassword(run.target, "secret");
  // Locking rewrites the file, so the bytes to compare with are taken again.
  run.original = testing::FileBytes(run.target);
  run.host.SetMousePointer(5);
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), 3031);
  EXPECT_EQ(error->description().find("secret"), std::string::npos);
  const std::vector<std::string> calls = run.host.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "unload");
  // A raised error leaves the default pointer 0, not the 5 that was saved when the run began.
  EXPECT_EQ(calls.back(), "pointer:0");
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kError);
  EXPECT_EQ(testing::FileBytes(run.target), run.original);
  // The lock is released: the next run goes ahead with the right password.
  run.control.SetDBToUpdatePassword("secret");
  EXPECT_FALSE(run.Run());
  // Update zeroes the pending error at its start; otherwise the 3031 of the first run would be
  // raised again after the second.
  EXPECT_EQ(ThePendingError().number, 0);
}

TEST(UpdateTest, WhileTheHostShowsAModalWindowTheRunGoesThroughTheModalWindow) {
  RunFixture run;
  run.host.SetShowsModalWindow(true);
  ASSERT_FALSE(run.Run());
  EXPECT_TRUE(Has(run.host.calls(), "show:modal"));
  EXPECT_FALSE(Has(run.host.calls(), "show"));
  // The target's tables show that the run itself took place inside the modal window's callback.
  EXPECT_EQ(run.TargetTables(), (std::vector<std::string>{"Categories", "Customers", "Lines"}));
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
}

TEST(UpdateTest, TheModalPathRaisesThePendingErrorAfterTheWindow) {
  RunFixture run;
  run.host.SetShowsModalWindow(true);
  // The reference is locked here instead of the target, and gives the same error number.
  testing::LockWithPassword(run.reference, "secret");
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), 3031);
  EXPECT_EQ(run.host.calls().back(), "pointer:0");
}

// A host whose event processing runs host code: a second Update and
// writes of the locked properties, in the middle of the run.
class ReenteringHost : public testing::ScriptedHost {
 public:
  void ProcessEvents() override {
    ScriptedHost::ProcessEvents();
    // The flag is set before the calls below, so events processed within them do not enter again.
    // Until the test sets control_, events are processed as in the base class.
    if (control_ == nullptr || entered_) return;
    entered_ = true;
    control_->Update();
    control_->SetDBToUpdate("elsewhere.db");
    control_->SetRegisterDeletionForWrongValues(dbuAbortUpdate);
    control_->SetSaveBackup(true);
  }
  // Set after construction, because the control needs the host first.
  DBUpdate* control_ = nullptr;
  bool entered_ = false;
};

TEST(UpdateTest, ASecondUpdateDuringARunIsIgnoredAndLockedWritesToo) {
  ReenteringHost host;
  // Lends its files only; the run uses the control and the host declared beside it.
  RunFixture files;
  DBUpdate control(host);
  control.SetDBRef(files.reference);
  control.SetDBToUpdate(files.target);
  host.control_ = &control;
  control.Update();
  EXPECT_TRUE(host.entered_);
  // The prefix takes in "show:modal" too, so one match means one window for both calls of Update.
  EXPECT_EQ(host.CallsStartingWith("show").size(), 1u);
  EXPECT_EQ(control.DBToUpdate(), files.target);
  EXPECT_EQ(control.RegisterDeletionForWrongValues(), dbuAutoDeletion);
  // SaveBackup stays writable and is read when the run reaches it.
  EXPECT_TRUE(control.SaveBackup());
  EXPECT_TRUE(std::filesystem::exists(files.backup));
  EXPECT_EQ(control.LastRunOutcome(), RunOutcome::kUpdated);
}

}  // namespace
}  // namespace dbupdate
