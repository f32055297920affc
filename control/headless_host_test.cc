// The ready host for programs without a user interface, on whole runs over
// real files: its answers, its listeners and its progress window.
#include "dbupdate/headless_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbupdate/dbupdate.h"
#include "tests/support/error_from.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::FileBytes;
using testing::RunFixture;

TEST(HeadlessHostTest, BoxesAreAnsweredAsTheCommandAnswersWithoutATerminal) {
  struct Case {
    int32_t style;
    int32_t answer;
  };
  // No listener is set, so the fixed answers apply. The last case adds an icon flag to the buttons
  // and must still be answered with Cancel, which holds only if the flag is masked off.
  for (const Case& c : {Case{kMbOkOnly, kMbResultOk}, Case{kMbYesNoCancel, kMbResultCancel},
                        Case{kMbExclamation, kMbResultOk}, Case{kMbInformation, kMbResultOk},
                        Case{kMbYesNoCancel | kMbExclamation, kMbResultCancel}}) {
    HeadlessHost host;
    EXPECT_EQ(host.MessageBox("question", c.style), c.answer) << c.style;
    EXPECT_EQ(host.LastMessage(), "question");
  }
}

// A control on a headless host over the fixture's files.
struct HeadlessRun {
  // The fixture makes both databases first; the control is then pointed at their paths. The SQL
  // given here shapes the reference, so a test picks a complete or an incomplete update with it.
  explicit HeadlessRun(const std::string& reference_sql = testing::kReferenceSql)
      : files(reference_sql) {
    control.SetDBRef(files.reference);
    control.SetDBToUpdate(files.target);
  }
  // Gives nothing when the update finished and the Error when it threw, so ASSERT_FALSE(run.Run())
  // reads as "no error". Other exception types pass through and fail the test.
  std::optional<Error> Run() {
    try {
      control.Update();
      return std::nullopt;
    } catch (const Error& error) {
      return error;
    }
  }
  RunFixture files;
  HeadlessHost host;
  // Members are built in the order they are declared, so host has to stand before the control that
  // is constructed from it.
  DBUpdate control{host};
};

TEST(HeadlessHostTest, ARunCompletesAndTheListenerSeesEveryProgressLineInOrder) {
  HeadlessRun run;
  std::vector<std::string> lines;
  run.host.SetProgressListener([&](std::string_view text) {
    lines.emplace_back(text);
    // Returning true lets the run go on; false would ask for its cancellation.
    return true;
  });
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
  EXPECT_EQ(run.files.TargetTables(),
            (std::vector<std::string>{"Categories", "Customers", "Lines"}));
  // Checked before front() and back(), which must not be called on an empty vector.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "Preparing...");
  EXPECT_EQ(lines.back(), "Database structure updated.");
  const auto reading = std::find(lines.begin(), lines.end(), "Reading information...");
  const auto compacting = std::find(lines.begin(), lines.end(), "Compacting database...");
  // If "Reading information..." is missing, reading is end() and this fails. A missing "Compacting
  // database..." would pass here, so the next line rules that out.
  EXPECT_LT(reading, compacting);
  EXPECT_NE(compacting, lines.end());
  EXPECT_FALSE(run.host.HasProgressWindow());
  EXPECT_EQ(run.host.MousePointer(), kPointerDefault);
}

TEST(HeadlessHostTest, TheListenersRefusalCancelsTheRunWithTheTargetAsBefore) {
  HeadlessRun run;
  run.host.SetProgressListener(
      [](std::string_view text) { return text != "Verifying indexes..."; });
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), kErrUserInterrupt);
  // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both databases.
  EXPECT_TRUE(FileBytes(run.files.target) == run.files.original);
  // The next run's window starts without the refusal.
  run.host.SetProgressListener({});
  // SetText skips an empty listener, so nothing refuses this time and the same host and control
  // complete a run.
  EXPECT_FALSE(run.Run());
}

TEST(HeadlessHostTest, AnIncompleteRunIsKeptOrDiscardedAsTheHostIsTold) {
  struct Case {
    KeepOrDiscardAnswer answer;
    RunOutcome outcome;
  };
  for (const Case& c : {Case{KeepOrDiscardAnswer::kKeep, RunOutcome::kKept},
                        Case{KeepOrDiscardAnswer::kDiscard, RunOutcome::kDiscarded}}) {
    HeadlessRun run(testing::kIncompleteReferenceSql);
    run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
    run.host.SetOnIncomplete(c.answer);
    // Discarding is a normal end of a run, not an error, so both answers must return without one.
    ASSERT_FALSE(run.Run());
    EXPECT_EQ(run.control.LastRunOutcome(), c.outcome);
    // Both sides are booleans: the target must equal the original after a discard and must differ
    // from it after a keep.
    EXPECT_EQ(FileBytes(run.files.target) == run.files.original,
              c.answer == KeepOrDiscardAnswer::kDiscard);
  }
}

TEST(HeadlessHostTest, AMessageBoxListenerAnswersThePolicysQuestion) {
  HeadlessRun run(testing::kIncompleteReferenceSql);
  run.control.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  std::vector<std::string> asked;
  run.host.SetMessageBoxListener([&](std::string_view text, int32_t style) {
    asked.emplace_back(text);
    // Compares the whole style, so Yes is given only to a plain Yes/No/Cancel box. Other boxes get
    // the answer they would have had without a listener.
    return style == kMbYesNoCancel ? kMbResultYes : HeadlessHost::AnswerWithoutUser(style);
  });
  ASSERT_FALSE(run.Run());
  // The question has to come exactly once for the whole run.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked.front().find("null values"), std::string::npos) << asked.front();
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
  // Looks at the rows themselves, since the outcome alone would not show what the answer did to
  // the data. Query results are compared as text, hence "2".
  EXPECT_EQ(run.files.QueryTarget("SELECT count(*) FROM \"Lines\""), std::vector<std::string>{"2"});
}

TEST(HeadlessHostTest, AKeepOrDiscardListenerAnswersTheQuestion) {
  HeadlessRun run(testing::kIncompleteReferenceSql);
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  std::vector<std::string> asked;
  run.host.SetKeepOrDiscardListener([&](const KeepOrDiscardTexts& texts) {
    // Joining the three texts lets one comparison check them all, and the single expected element
    // also shows that the question was asked once.
    asked.push_back(texts.message + "|" + texts.keep_caption + "|" + texts.discard_caption);
    // The listener's answer is used in place of the one set for incomplete runs.
    return KeepOrDiscardAnswer::kDiscard;
  });
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kDiscarded);
  EXPECT_EQ(asked, std::vector<std::string>{
                       "The database structure is not totally updated. Do you want to keep or "
                       "discard the changes?|&Keep|&Discard"});
  EXPECT_TRUE(FileBytes(run.files.target) == run.files.original);
}

TEST(HeadlessHostTest, TheBarRefusesAPositionOutsideItsRange) {
  HeadlessHost host;
  DBUpdate control(host);  // English texts
  // Asking for the window creates it, so the bar can be tested without a run.
  ProgressWindow& window = host.ProgressWindowInstance();
  window.SetBarMaximum(10);
  window.SetBarValue(10);
  // Both ends of the range are allowed, as the 10 above shows, so -1 and 11 are the nearest values
  // that must be refused.
  for (int32_t value : {-1, 11}) {
    const Error error = testing::ErrorFrom([&] { window.SetBarValue(value); });
    EXPECT_EQ(error.number(), kErrInvalidPropertyValue) << value;
    EXPECT_EQ(error.description(), "Invalid property value");
  }
}

}  // namespace
}  // namespace dbupdate
