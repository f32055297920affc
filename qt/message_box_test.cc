/*
 * Checks message boxes at two levels: shown directly for given styles, and as they appear in real
 * updates under different policies, languages and targets. A driver is loaded with the answers
 * first, since a box blocks its caller until it is answered, and afterwards lists the dialogs it
 * saw in order. The expected texts come from the message catalogue under the language in force, so
 * the language must be set before they are built.
 */
#include "qt/message_box.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "control/summary.h"
#include "messages/catalogue.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/qt_run_fixture.h"
#include "tests/support/run_fixture.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;
using testing::QtRunFixture;

QString Message(int n) { return QString::fromStdString(GetMessage(n)); }

struct StyleCase {
  int style;
  int language;
  QStringList captions;
  // The result value to press, which ShowMessageBox must hand back.
  int press;
};

TEST(MessageBoxTest, EachStyleShowsItsButtonsInTheLanguageAndAnswersThePressedOne) {
  const StyleCase cases[] = {
      {0, dbuEnglish, {"OK"}, 1},
      {0, dbuSpanish, {"Aceptar"}, 1},
      {3, dbuEnglish, {"&Yes", "&No", "Cancel"}, 7},
      {3, dbuSpanish, {"&Sí", "&No", "Cancelar"}, 6},
      {3, dbuSpanish, {"&Sí", "&No", "Cancelar"}, 2},
      {48, dbuEnglish, {"OK"}, 1},
      {64, dbuSpanish, {"Aceptar"}, 1},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.style);
    // No run sets the language here; a language's message base is its number times 1000.
    SetLanguageBase(c.language * 1000);
    DialogDriver driver;
    driver.Then(DialogDriver::Press(c.press));
    EXPECT_EQ(ShowMessageBox(nullptr, "text of the box", c.style), c.press);
    ASSERT_EQ(driver.seen().size(), 1u);
    const testing::SeenDialog& seen = driver.seen().front();
    EXPECT_EQ(seen.style, c.style);
    EXPECT_EQ(seen.text, "text of the box");
    EXPECT_EQ(seen.title, "dbupdate") << "the application's name stands for a title";
    // Sorted on both sides, so the order in which the buttons were listed does not count.
    QStringList captions = seen.buttons;
    captions.sort();
    QStringList expected = c.captions;
    expected.sort();
    EXPECT_EQ(captions, expected);
  }
  // The base is shared state that outlives the test; English is put back for those that follow.
  SetLanguageBase(kEnglishBase);
}

TEST(MessageBoxTest, ClosingABoxAnswersCancelOrItsOnlyButton) {
  for (int style : {0, 3, 48}) {
    DialogDriver driver;
    driver.Then(DialogDriver::Escape());
    // Style 3 has a Cancel, so 2; styles 0 and 48 have just OK, so 1.
    EXPECT_EQ(ShowMessageBox(nullptr, "x", style), style == 3 ? 2 : 1) << style;
  }
}

// What a run shows in boxes, in order, and what the user answers.
struct BoxStep {
  int style;
  QString text;
  int press;
};

struct PolicyCase {
  const char* name;
  int policy;
  int language;
  bool relation;
  // Built once the language is set: the boxes expected and their answers.
  std::vector<BoxStep> (*steps)(bool relation);
  // The run asks keep or discard at its end.
  bool incomplete;
};

// The catalogue holds the sentence in pieces, and the names are put between them: three pieces
// around table and relation, or two around the table alone.
QString Question(bool relation) {
  return relation ? Message(28) + "Orders" + Message(29) + "CustomersOrders" + Message(30)
                  : Message(26) + "Lines" + Message(27);
}

std::vector<BoxStep> AskedYes(bool relation) { return {{3, Question(relation), 6}}; }
std::vector<BoxStep> AskedNo(bool relation) {
  // Answering No (7) brings a second box with an information icon, confirmed with OK.
  return {{3, Question(relation), 7}, {64, Message(relation ? 32 : 31), 1}};
}
std::vector<BoxStep> AskedCancel(bool relation) {
  return {{3, Question(relation), 2}, {64, Message(33), 1}};
}
std::vector<BoxStep> LeftOut(bool relation) {
  return {{48,
           relation ? Message(37) + "CustomersOrders" + Message(38) + "Orders" + Message(39)
                    : Message(34) + "Lines" + Message(35),
           1}};
}
// One warning box carries both the message that also follows Cancel (33) and the reason; the table
// form ends in a plain full stop, not in a catalogue text.
std::vector<BoxStep> Aborted(bool relation) {
  return {{48,
           relation ? Message(33) + Message(40) + "CustomersOrders" + Message(41) + "Orders" +
                          Message(39)
                    : Message(33) + Message(36) + "Lines" + ".",
           1}};
}

TEST(MessageBoxTest, ThePolicysBoxesOfARealRunInBothLanguages) {
  const PolicyCase cases[] = {
      {"prompt, yes", dbuPromptToUser, dbuEnglish, false, AskedYes, false},
      {"prompt, no", dbuPromptToUser, dbuSpanish, false, AskedNo, false},
      {"prompt, cancel", dbuPromptToUser, dbuEnglish, false, AskedCancel, true},
      {"no create", dbuNoCreate, dbuSpanish, false, LeftOut, true},
      {"abort", dbuAbortUpdate, dbuEnglish, false, Aborted, true},
      {"relation, prompt, yes", dbuPromptToUser, dbuSpanish, true, AskedYes, false},
      {"relation, prompt, no", dbuPromptToUser, dbuEnglish, true, AskedNo, false},
      {"relation, prompt, cancel", dbuPromptToUser, dbuSpanish, true, AskedCancel, true},
      {"relation, no create", dbuNoCreate, dbuEnglish, true, LeftOut, true},
      {"relation, abort", dbuAbortUpdate, dbuSpanish, true, Aborted, true},
  };
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.name);
    QtRunFixture run(
        c.relation ? testing::kRelationReferenceSql : dbupdate::testing::kIncompleteReferenceSql,
        c.relation ? testing::kOrphanTargetSql : dbupdate::testing::kTargetSql);
    run.widget.SetLanguage(c.language);
    run.widget.SetRegisterDeletionForWrongValues(c.policy);
    // Needs SetLanguage first: GetMessage must already answer in the run's language.
    const std::vector<BoxStep> steps = c.steps(c.relation);
    DialogDriver driver;
    for (const BoxStep& step : steps) driver.Then(DialogDriver::Press(step.press));
    // The question comes after the boxes, so its answer is queued last.
    if (c.incomplete) driver.Then(DialogDriver::Click("cmdKeep"));
    run.widget.Update();
    EXPECT_FALSE(run.widget.LastError().has_value());
    ASSERT_EQ(driver.seen().size(), steps.size() + (c.incomplete ? 1 : 0));
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(driver.seen()[i].kind, "box");
      EXPECT_EQ(driver.seen()[i].style, steps[i].style) << i;
      EXPECT_EQ(driver.seen()[i].text, steps[i].text) << i;
    }
    const std::string table = c.relation ? "Orders" : "Lines";
    // Just the Yes answer deletes a record: Lines drops from 3 to 2 and Orders from 2 to 1, while
    // the other cases leave the counts alone.
    const bool deleted = c.steps == AskedYes;
    EXPECT_EQ(
        run.QueryTarget("SELECT count(*) FROM \"" + table + "\""),
        std::vector<std::string>{deleted ? (c.relation ? "1" : "2") : (c.relation ? "2" : "3")});
  }
}

TEST(MessageBoxTest, UnderAHiddenRunTheBoxesStillStandOnTheScreen) {
  QWidget form;  // outlives the widget it holds
  QtRunFixture run(dbupdate::testing::kIncompleteReferenceSql, dbupdate::testing::kTargetSql);
  form.resize(400, 300);
  // Locals are destroyed in reverse order, so the run's widget goes first and leaves its parent;
  // were the form to go first, it would delete a child it does not own.
  run.widget.setParent(&form);
  form.show();
  run.widget.SetRunHide(true);
  run.widget.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  DialogDriver driver;
  driver.Then(DialogDriver::Press(6));
  run.widget.Update();
  ASSERT_EQ(driver.seen().size(), 1u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_TRUE(screen.contains(driver.seen()[0].geometry)) << "the box lies off the screen";
  ASSERT_FALSE(run.snapshots.empty());
  // Shows that hiding took effect for the progress window, while the box stayed on the screen.
  EXPECT_LT(run.snapshots.back().geometry.right(), screen.left()) << "the progress window shows";
}

TEST(MessageBoxTest, TheSummaryBoxShowsTheCountersInTheLanguage) {
  for (int language : {dbuEnglish, dbuSpanish}) {
    SCOPED_TRACE(language);
    QtRunFixture run(dbupdate::testing::kReferenceSql, dbupdate::testing::kTargetSql);
    run.widget.SetLanguage(language);
    run.widget.SetAutoShowSummary(true);
    DialogDriver driver;
    driver.Then(DialogDriver::Press(1));
    run.widget.Update();
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].style, 0);
    // The summary uses CR LF and the box text plain LF, so the line ends are made equal before
    // comparing.
    const QString summary =
        QString::fromStdString(SummaryText(run.widget.control())).replace("\r\n", "\n");
    // Sections 0 to 17 are the first 18 lines; anything after them is not compared.
    EXPECT_EQ(driver.seen()[0].text.section('\n', 0, 17), summary.section('\n', 0, 17));
    EXPECT_TRUE(driver.seen()[0].text.startsWith(Message(44) + "0\n" + Message(45) + "0\n"));
    EXPECT_TRUE(driver.seen()[0].text.contains(Message(49) + "1\n")) << "one table added";
  }
}

TEST(MessageBoxTest, AnOldFormatTargetThatRefusesANewTableSaysSoInOneBox) {
  for (int language : {dbuEnglish, dbuSpanish}) {
    SCOPED_TRACE(language);
    QtRunFixture run(dbupdate::testing::kReferenceSql, dbupdate::testing::kTargetSql);
    // Done before the run, so that Update meets the old format.
    dbupdate::testing::MakeOldFormatDatabase(run.target, dbupdate::testing::kTargetSql, 1);
    run.widget.SetLanguage(language);
    DialogDriver driver;
    driver.Then(DialogDriver::Press(1)).Then(DialogDriver::Click("cmdKeep"));
    run.widget.Update();
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[0].style, 0);
    // Start and end are fixed catalogue texts; what stands between them is left open.
    EXPECT_TRUE(driver.seen()[0].text.startsWith(Message(78)));
    EXPECT_TRUE(driver.seen()[0].text.endsWith(Message(79)));
    EXPECT_EQ(driver.seen()[1].kind, "keep-or-discard");
  }
}

}  // namespace
}  // namespace dbupdate::qt
