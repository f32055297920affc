/*
 * Tests the control's menu without Designer's form editor. The first test looks it up through a
 * bare extension manager and compares its captions in two languages. The second builds the menu
 * directly and triggers both actions, while a DialogDriver answers the modal dialogs they open.
 */
#include "qt/designer/task_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QExtensionManager>
#include <QLabel>
#include <QLineEdit>

#include "messages/catalogue.h"
#include "qt/dbupdate_widget.h"
#include "tests/support/qt/dialog_driver.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;

// One language and the captions expected in it, with the ampersands that mark the shortcut
// letters.
struct MenuCase {
  int language;
  QString properties;
  QString about;
};

TEST(DesignerTaskMenuTest, DesignerFindsTheMenuOfAControlOnlyWithItsTwoEntries) {
  QExtensionManager manager;
  manager.registerExtensions(new DBUpdateTaskMenuFactory(&manager),
                             Q_TYPEID(QDesignerTaskMenuExtension));
  QLabel label;
  EXPECT_EQ(qt_extension<QDesignerTaskMenuExtension*>(&manager, &label), nullptr);
  for (const MenuCase& c : {MenuCase{dbuEnglish, "&Properties...", "&About..."},
                            MenuCase{dbuSpanish, "&Propiedades...", "&Acerca de..."}}) {
    DBUpdateWidget widget;
    // Has to come before the menu is asked for, as the captions are read when its actions are
    // made.
    widget.SetLanguage(c.language);
    auto* menu = qt_extension<QDesignerTaskMenuExtension*>(&manager, &widget);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->taskActions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), c.properties);
    EXPECT_EQ(actions[1]->text(), c.about);
    // A double click on the control opens its page.
    EXPECT_EQ(menu->preferredEditAction(), actions[0]);
  }
  // The language is shared beyond the widget that sets it, so English is put back for the tests
  // that follow.
  SetLanguageBase(kEnglishBase);
}

TEST(DesignerTaskMenuTest, PropertiesOpensThePageOverTheControlAndAboutItsAboutBox) {
  DBUpdateWidget widget;
  widget.SetDBRef("/data/shop-v2.db");
  widget.SetDBRefPassword("r-secret");
  // This widget is on no form, so the page falls back to the widget the menu was made for.
  DBUpdateTaskMenu menu(widget, nullptr);
  DialogDriver driver;
  QString shown_path;
  // The steps are used up in the order the dialogs open: the first answers the property page, the
  // second the About box.
  driver
      .Then([&](QWidget& dialog) {
        shown_path = dialog.findChild<QLineEdit*>("txtDBRef")->text();
        const auto* password = dialog.findChild<QLineEdit*>("txtDBRefPassword");
        EXPECT_FALSE(password->isEnabled());
        EXPECT_EQ(password->text(), "");
        dialog.findChild<QCheckBox*>("chkSaveBackup")->click();
        DialogDriver::Click("cmdOk")(dialog);
      })
      .Then(DialogDriver::Click("cmdOk"));
  menu.taskActions()[0]->trigger();
  EXPECT_EQ(shown_path, "/data/shop-v2.db");
  EXPECT_TRUE(widget.SaveBackup());
  // The page showed the password field disabled and blank, and OK must not write that blank over
  // the stored password.
  EXPECT_EQ(widget.DBRefPassword(), "r-secret");
  menu.taskActions()[1]->trigger();
  ASSERT_EQ(driver.seen().size(), 2u);
  EXPECT_EQ(driver.seen()[0].kind, "PropertyPages");
  EXPECT_EQ(driver.seen()[1].kind, "frmAbout");
  EXPECT_EQ(driver.seen()[1].title, "About Quorvel");
}

}  // namespace
}  // namespace dbupdate::qt
