/*
 * Tests the introduction dialog by itself and as a control opens it on its first show. A table of
 * cases pairs the ways of closing it and the check box with the stored answer before and after.
 * Steps for the DialogDriver are queued before the form is shown, because show() does not return
 * until the dialog it opens is closed.
 */
#include "qt/first_message_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <optional>

#include "qt/dbupdate_widget.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/first_message_setting.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;
using testing::FirstMessageSetting;

struct CloseCase {
  const char* name;
  // The stored answer before the show; nullopt means that none is stored.
  std::optional<QString> stored;
  bool tick;
  // A function that makes the action, called only when the dialog is up.
  DialogDriver::Action (*close)();
  // Whether the dialog is expected to open at all.
  bool shown;
  std::optional<std::string> stored_after;
};

DialogDriver::Action Ok() { return DialogDriver::Click("cmdOk"); }

TEST(FirstMessageDialogTest, TheFirstShowOfAWidgetOpensItOnceAndSetsTheFlagHoweverItCloses) {
  // Unticked, the setting stays absent. Ticked, it becomes "1" by OK, close box or Escape, even
  // over a stored "0". A "1" from the start keeps the dialog shut.
  const CloseCase cases[] = {
      {"ok, unticked", std::nullopt, false, Ok, true, std::nullopt},
      {"close box, unticked", std::nullopt, false, DialogDriver::CloseWindow, true, std::nullopt},
      {"close box, ticked", std::nullopt, true, DialogDriver::CloseWindow, true, "1"},
      {"escape, ticked", "0", true, DialogDriver::Escape, true, "1"},
      {"ok, ticked", std::nullopt, true, Ok, true, "1"},
      {"never again", "1", false, Ok, false, "1"},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    FirstMessageSetting setting(c.stored);
    QWidget form;
    auto* widget = new DBUpdateWidget(&form);
    // In place before the form is shown, so that it catches the change of the flag.
    QSignalSpy changed(widget, &DBUpdateWidget::FirstMessageShownChanged);
    DialogDriver driver;
    // When no dialog is expected, no step is queued.
    if (c.shown) {
      driver.Then([&c](QWidget& dialog) {
        auto* dont = dialog.findChild<QCheckBox*>("chkNoShowMessage");
        ASSERT_NE(dont, nullptr);
        EXPECT_FALSE(dont->isChecked());
        if (c.tick) dont->click();
        c.close()(dialog);
      });
    }
    form.show();
    EXPECT_EQ(driver.seen().size(), c.shown ? 1u : 0u);
    // The flag is set, with one signal, even when the stored answer kept the dialog from opening.
    EXPECT_TRUE(widget->FirstMessageShown());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(FirstMessageSetting::Read(), c.stored_after);
    // The second show finds the flag set, so the number of dialogs seen must not grow.
    form.hide();
    form.show();
    EXPECT_EQ(driver.seen().size(), c.shown ? 1u : 0u) << "shown again";
  }
}

TEST(FirstMessageDialogTest, TheDialogOpensOnTheSampleWithItsTextsAsTheyStand) {
  FirstMessageDialog dialog;
  EXPECT_EQ(dialog.windowTitle(), " ");
  auto* tabs = dialog.findChild<QTabWidget*>("tab1");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(0), "&Introduction");
  EXPECT_EQ(tabs->tabText(1), "Sample c&ode");
  EXPECT_EQ(tabs->currentWidget()->objectName(), "pic(1)");
  const QString usage = dialog.findChild<QLabel*>("lbl(0)")->text();
  // The blanks are counted here, so the texts cannot be tidied unnoticed.
  EXPECT_TRUE(usage.startsWith("To use this control:" + QString(51, ' ') + "Set the DBRef"));
  EXPECT_TRUE(usage.endsWith("the method Update." + QString(15, ' ')));
  const QString sample = dialog.findChild<QLabel*>("lbl(1)")->text();
  EXPECT_EQ(sample, "Example code:" + QString(59, ' ') +
                        "DBUpdate1.DBRef = \"C:\\MyProject\\Ref.mdb\" DBUpdate1.DBToUpdate = "
                        "\"C:\\MyProject\\MyDb.mdb\" DBUpdate1.Update");
  EXPECT_TRUE(dialog.findChild<QLabel*>("lbl(3)")->text().startsWith("This ocx control is"));
  EXPECT_EQ(dialog.findChild<QCheckBox*>("chkNoShowMessage")->text(),
            "&Don't show me this message again");
  // Equal minimum and maximum sizes are what setFixedSize() leaves behind.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  // isVisible() is true only when all parents are shown as well, so the dialog has to be up before
  // the pages are asked.
  dialog.show();
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(dialog.findChild<QWidget*>("pic(0)")->isVisible());
  EXPECT_FALSE(dialog.findChild<QWidget*>("pic(1)")->isVisible());
}

TEST(FirstMessageDialogTest, TheIntroductionIsEnglishInBothLanguages) {
  QWidget form;
  auto* widget = new DBUpdateWidget(&form);
  widget->SetLanguage(dbuSpanish);
  FirstMessageSetting setting(std::nullopt);
  DialogDriver driver;
  QString ok;
  // The caption is copied while the dialog is open, since the dialog is gone when show() returns.
  driver.Then([&ok](QWidget& dialog) {
    ok = dialog.findChild<QPushButton*>("cmdOk")->text();
    DialogDriver::Click("cmdOk")(dialog);
  });
  form.show();
  // Puts English back for later tests, as the language outlasts this widget.
  widget->SetLanguage(dbuEnglish);
  EXPECT_EQ(ok, "&OK");
}

}  // namespace
}  // namespace dbupdate::qt
