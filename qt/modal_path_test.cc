/*
 * Runs updates from inside and outside an application-modal dialog and checks how the progress
 * window behaves in both settings. The helper opens such a dialog, runs the update from its event
 * loop and closes it afterwards, while the fixture's snapshots tell how the progress window stood
 * during the run. Inside the dialog, the window must be gone by the time Update returns or raises
 * its error.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/qt_run_fixture.h"
#include "tests/support/run_fixture.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;
using testing::QtRunFixture;

// Calls body from inside an application-modal dialog of the program's own.
void FromAModalWindow(const std::function<void()>& body) {
  QDialog modal;
  modal.setObjectName("host-modal");
  modal.setWindowModality(Qt::ApplicationModal);
  // The zero timer fires once exec has started its event loop, so body runs while the dialog is
  // open. Capturing by reference holds because exec is still waiting in this function when the
  // lambda runs.
  QTimer::singleShot(0, &modal, [&] {
    body();
    modal.accept();
  });
  modal.exec();
}

// Takes a plain function pointer, so the tests can pass only lambdas without captures.
bool AnyShot(const QtRunFixture& run, bool (*test)(const testing::WindowSnapshot&)) {
  return std::any_of(run.snapshots.begin(), run.snapshots.end(), test);
}

TEST(ModalPathTest, UnderAModalWindowTheRunHappensInsideTheModalProgressWindow) {
  QtRunFixture run(dbupdate::testing::kReferenceSql, dbupdate::testing::kTargetSql);
  bool window_left_before_return = false;
  FromAModalWindow([&] {
    run.widget.Update();
    // Read inside the body, before the outer dialog closes, so its closing cannot be what removed
    // the window.
    window_left_before_return = run.widget.host().progress_window() == nullptr;
  });
  EXPECT_FALSE(run.widget.LastError().has_value());
  EXPECT_TRUE(window_left_before_return);
  EXPECT_TRUE(AnyShot(run, [](const auto& s) { return s.visible && s.modal && s.active_modal; }))
      << "the run went on while the progress window was the modal one";
  EXPECT_EQ(run.widget.AddedTables(), 1);
  EXPECT_EQ(run.TargetFields("Customers"),
            (std::vector<std::string>{"CustomerID", "Name", "Email"}));
}

TEST(ModalPathTest, WithoutAModalWindowTheProgressWindowIsModeless) {
  QtRunFixture run(dbupdate::testing::kReferenceSql, dbupdate::testing::kTargetSql);
  run.widget.Update();
  EXPECT_TRUE(AnyShot(run, [](const auto& s) { return s.visible; }));
  EXPECT_FALSE(AnyShot(run, [](const auto& s) { return s.modal || s.active_modal; }));
}

TEST(ModalPathTest, ADiscardInsideTheModalWindowPutsTheTargetBack) {
  QtRunFixture run(dbupdate::testing::kIncompleteReferenceSql, dbupdate::testing::kTargetSql);
  run.widget.SetRegisterDeletionForWrongValues(dbuNoCreate);
  DialogDriver driver;
  driver.Then(DialogDriver::Press(1)).Then(DialogDriver::Click("cmdDiscard"));
  FromAModalWindow([&] { run.widget.Update(); });
  EXPECT_EQ(run.widget.control().LastRunOutcome(), RunOutcome::kDiscarded);
  EXPECT_TRUE(run.TargetBytes() == run.original) << "the target was not put back";
  EXPECT_EQ(run.widget.host().progress_window(), nullptr);
}

TEST(ModalPathTest, AFailedModalRunRaisesItsErrorOnceTheWindowHasGone) {
  QtRunFixture run(dbupdate::testing::kReferenceSql, dbupdate::testing::kTargetSql);
  dbupdate::testing::LockWithPassword(run.target, "secret");
  // Taken after locking, as the lock itself may change the file.
  const std::string locked = run.TargetBytes();
  bool window_gone_at_error = false;
  // The slot runs inside the emit and records the state at that moment; a check after Update would
  // come too late to tell.
  QObject::connect(&run.widget, &DBUpdateWidget::ErrorRaised, &run.widget,
                   [&] { window_gone_at_error = run.widget.host().progress_window() == nullptr; });
  FromAModalWindow([&] { run.widget.Update(); });
  ASSERT_TRUE(run.widget.LastError().has_value());
  EXPECT_EQ(run.widget.LastError()->number(), 3031);
  EXPECT_TRUE(window_gone_at_error);
  EXPECT_TRUE(run.TargetBytes() == locked) << "the target changed";
}

}  // namespace
}  // namespace dbupdate::qt
