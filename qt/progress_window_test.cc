/*
 * Runs updates on a large table and replays the snapshots of the progress window to check its
 * titles, texts, icon frames, bar and place. The snapshots are needed because the window is gone
 * when Update returns. Other tests let the icon turn on its own clock during long statements and
 * call the window directly for its range check.
 */
#include "qt/progress_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "messages/catalogue.h"
#include "qt/window_placement.h"
#include "tests/support/qt/qt_run_fixture.h"

namespace dbupdate::qt {
namespace {

using testing::QtRunFixture;
using testing::WindowSnapshot;

QString Message(int n) { return QString::fromStdString(GetMessage(n)); }

// Snapshots of one text in a row shrink to one entry, so A, A, B, A becomes A, B, A; a text that
// returns later counts again.
std::vector<QString> TextsShown(const std::vector<WindowSnapshot>& shots) {
  std::vector<QString> texts;
  for (const auto& shot : shots) {
    if (texts.empty() || texts.back() != shot.text) texts.push_back(shot.text);
  }
  return texts;
}

bool Contains(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct LanguageCase {
  int language;
  const char* first_table_text;
};

TEST(ProgressWindowTest, ARealRunShowsItsTitlesTextsFramesAndBar) {
  const LanguageCase cases[] = {{dbuEnglish, "Verifying table 1"},
                                {dbuSpanish, "Verificando tabla 1"}};
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    QtRunFixture run(testing::kBigReferenceSql, testing::BigTargetSql(2500));
    run.widget.SetLanguage(c.language);
    run.widget.Update();
    ASSERT_FALSE(run.widget.LastError().has_value());
    ASSERT_EQ(run.windows_made, 1);
    EXPECT_EQ(run.widget.host().progress_window(), nullptr) << "the window outlived its run";
    const auto& shots = run.snapshots;
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(shots.front().title, Message(1));
    EXPECT_EQ(shots.back().title, Message(71));

    const std::vector<QString> texts = TextsShown(shots);
    for (const QString& expected : {Message(77), Message(2), QString::fromUtf8(c.first_table_text),
                                    Message(74) + "1...", Message(6)}) {
      EXPECT_TRUE(Contains(texts, expected)) << expected.toStdString();
    }
    EXPECT_EQ(texts.back(), Message(6));
  }
}

TEST(ProgressWindowTest, TheIconCyclesFromFrameOneAndTheBarFollowsTheRebuild) {
  QtRunFixture run(testing::kBigReferenceSql, testing::BigTargetSql(2500));
  run.widget.Update();
  ASSERT_FALSE(run.widget.LastError().has_value());
  int last_frame = 0;
  int frame_changes = 0;
  std::vector<int> positions;
  bool saw_maximum = false;
  bool bar_hidden_at_end = false;
  for (const WindowSnapshot& shot : run.snapshots) {
    if (shot.frame != last_frame) {
      // From 0 the formula gives 1, then 2, 3 and 1 again, so a skipped frame fails here.
      EXPECT_EQ(shot.frame, last_frame % 3 + 1) << "after frame " << last_frame;
      EXPECT_TRUE(shot.picture_matches) << "frame " << shot.frame;
      last_frame = shot.frame;
      ++frame_changes;
    }
    if (shot.bar_maximum == 2500) saw_maximum = true;
    // Positions count while the bar is shown, and repeats in a row are dropped.
    if (shot.bar_shown && (positions.empty() || positions.back() != shot.bar_value)) {
      positions.push_back(shot.bar_value);
    }
    // Overwritten by each snapshot, so the last one decides.
    bar_hidden_at_end = !shot.bar_shown;
  }
  // Three changes make one round, so the icon must go beyond two full rounds.
  EXPECT_GT(frame_changes, 6);
  EXPECT_TRUE(saw_maximum);
  // Shown at 0, then moved every 200 records.
  std::vector<int> every_200;
  // Gives 0, 200 and so on up to 2400, 13 positions; the bar is not expected to be seen at 2500.
  for (int done = 0; done < 2500; done += 200) every_200.push_back(done);
  EXPECT_EQ(positions, every_200);
  EXPECT_TRUE(bar_hidden_at_end);
}

TEST(ProgressWindowTest, TheWindowIsCentredAndAHiddenRunPutsItWhollyLeftOfTheScreen) {
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    QtRunFixture run(testing::kBigReferenceSql, testing::BigTargetSql(10));
    run.widget.SetRunHide(hide);
    run.widget.Update();
    ASSERT_FALSE(run.snapshots.empty());
    const WindowSnapshot& shown = run.snapshots.back();
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(shown.modal);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (hide) {
      EXPECT_LT(shown.geometry.right(), screen.left());
      // Hiding moves the window sideways only; one pixel is allowed for rounding when centring.
      EXPECT_LE(std::abs(shown.geometry.center().y() - screen.center().y()), 1);
    } else {
      EXPECT_LE(std::abs(shown.geometry.center().x() - screen.center().x()), 1);
      EXPECT_LE(std::abs(shown.geometry.center().y() - screen.center().y()), 1);
    }
  }
}

TEST(ProgressWindowTest, TheIconTurnsOnItsOwnDuringLongStatementsAndTheRowsArriveWhole) {
  QtRunFixture run(testing::kBigReferenceSql, testing::BigTargetSql(20000));
  // With no waiting time the icon may turn at the first chance, so the test does not depend on how
  // slow the statements are.
  run.widget.host().SetKeepAliveTiming(0, 0);
  run.widget.Update();
  ASSERT_FALSE(run.widget.LastError().has_value());
  EXPECT_GT(run.turns, 0);
  // The sum counts rows whose Code is seven times ItemID as text; both numbers at 20000 mean that
  // no row was lost or altered while the icon turned.
  EXPECT_EQ(run.QueryTarget(
                "SELECT count(*), sum(\"Code\" = CAST(\"ItemID\" * 7 AS TEXT)) FROM \"Items\""),
            std::vector<std::string>{"20000|20000"});
}

TEST(ProgressWindowTest, ABarPositionOutsideItsRangeIsRefused) {
  MensajeActualizacionBase window;
  window.SetBarMaximum(300);
  window.SetBarValue(300);
  // 300 is still inside the range; one step past either end throws.
  EXPECT_THROW(window.SetBarValue(301), Error);
  EXPECT_THROW(window.SetBarValue(-1), Error);
}

}  // namespace
}  // namespace dbupdate::qt
