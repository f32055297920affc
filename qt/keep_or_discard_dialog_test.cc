/*
 * Runs real updates that end incomplete, answers the closing question in four ways and compares
 * the recorded outcome and the target afterwards. The answers are queued in a driver before each
 * run, because the dialogs block inside the update until something answers them. A second test
 * builds the dialog without showing it and checks its captions, default button and starting
 * answer.
 */
#include "qt/keep_or_discard_dialog.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "messages/catalogue.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/qt_run_fixture.h"
#include "tests/support/run_fixture.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;
using testing::QtRunFixture;

QString Message(int n) { return QString::fromStdString(GetMessage(n)); }

struct AnswerCase {
  const char* name;
  DialogDriver::Action (*action)();
  int language;
  // Expected for the Discard button alone; the two ways of closing must end like Keep.
  bool discarded;
};

DialogDriver::Action Keep() { return DialogDriver::Click("cmdKeep"); }
DialogDriver::Action Discard() { return DialogDriver::Click("cmdDiscard"); }

TEST(KeepOrDiscardDialogTest, KeepDiscardAndClosingLeaveTheTargetAsAnswered) {
  const AnswerCase cases[] = {
      {"keep", Keep, dbuEnglish, false},
      {"discard", Discard, dbuSpanish, true},
      {"escape", DialogDriver::Escape, dbuEnglish, false},
      {"close box", DialogDriver::CloseWindow, dbuSpanish, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    QtRunFixture run(dbupdate::testing::kIncompleteReferenceSql, dbupdate::testing::kTargetSql);
    run.widget.SetLanguage(c.language);
    // Under this policy the run shows one notice about what it left out and then ends incomplete,
    // so two dialogs appear: the driver's first action presses OK (1) on the notice, the second
    // answers the question.
    run.widget.SetRegisterDeletionForWrongValues(dbuNoCreate);
    DialogDriver driver;
    driver.Then(DialogDriver::Press(1)).Then(c.action());
    run.widget.Update();
    EXPECT_FALSE(run.widget.LastError().has_value());
    ASSERT_EQ(driver.seen().size(), 2u);
    const testing::SeenDialog& question = driver.seen()[1];
    EXPECT_EQ(question.kind, "keep-or-discard");
    EXPECT_EQ(question.title, " ");
    EXPECT_EQ(question.text, Message(80));
    EXPECT_EQ(question.buttons, (QStringList{Message(81), Message(82)}));
    EXPECT_FALSE(question.wait_cursor) << "the normal pointer while the question is open";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the pointer after the run";
    if (c.discarded) {
      EXPECT_EQ(run.widget.control().LastRunOutcome(), RunOutcome::kDiscarded);
      // A bytewise comparison inside EXPECT_TRUE keeps a failure from printing both database
      // images.
      EXPECT_TRUE(run.TargetBytes() == run.original) << "the target was not put back";
    } else {
      EXPECT_EQ(run.widget.control().LastRunOutcome(), RunOutcome::kKept);
      EXPECT_EQ(run.TargetFields("Customers"),
                (std::vector<std::string>{"CustomerID", "Name", "Email"}));
    }
  }
}

TEST(KeepOrDiscardDialogTest, TheEnglishTextsAndAccessKeys) {
  // No run sets the language here, so the base is set before GetMessage builds the texts.
  SetLanguageBase(kEnglishBase);
  PreguntaMantenerDialog dialog({GetMessage(80), GetMessage(81), GetMessage(82)});
  EXPECT_EQ(dialog.findChild<QLabel*>("lblMensaje")->text(),
            "The database structure is not totally updated. Do you want to keep or discard the "
            "changes?");
  EXPECT_EQ(dialog.findChild<QPushButton*>("cmdKeep")->text(), "&Keep");
  EXPECT_EQ(dialog.findChild<QPushButton*>("cmdDiscard")->text(), "&Discard");
  EXPECT_TRUE(dialog.findChild<QPushButton*>("cmdKeep")->isDefault());
  EXPECT_EQ(dialog.Answer(), KeepOrDiscardAnswer::kClosed);
}

}  // namespace
}  // namespace dbupdate::qt
