/*
 * Checks the About box both built directly over a scripted host and opened through the widget's
 * About. The direct tests look children up by object name, so those names are part of what the
 * dialog must keep. The host records its calls as strings, which shows what a click asked for
 * without opening a browser. In the last test About blocks while the box is up, so a driver step
 * prepared beforehand has to press OK.
 */
#include "qt/about_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "messages/catalogue.h"
#include "qt/dbupdate_widget.h"
#include "qt/resources.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/scripted_host.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;
using ::testing::ElementsAre;

// Looks for a label first, then a button. A missing name gives a text such as "<no lbl1>", so the
// comparison fails with a readable message instead of a null pointer being followed.
QString Text(const QWidget& dialog, const char* name) {
  const auto* label = dialog.findChild<QLabel*>(name);
  if (label) return label->text();
  const auto* button = dialog.findChild<QPushButton*>(name);
  return button ? button->text() : QString("<no %1>").arg(name);
}

struct LanguageCase {
  int language;
  const char* product;
  const char* rights;
  const char* homepage;
  const char* ok;
};

TEST(AboutDialogTest, TheTextsFollowTheLanguageWhenTheBoxIsMade) {
  const LanguageCase cases[] = {
      {dbuEnglish, "Quorvel DBUpdate 1.0 - Database structure updater",
       "Copyright © Quorvel. All rights reserved.", "Homepage:", "&OK"},
      {dbuSpanish, "Quorvel DBUpdate 1.0 - Actualizador de estructura de bases de datos",
       "Copyright © Quorvel. Todos los derechos reservados.", "Página de internet:", "&Aceptar"},
  };
  for (const LanguageCase& c : cases) {
    dbupdate::testing::ScriptedHost host;
    DBUpdate control(host);
    control.SetLanguage(c.language);
    AboutDialog box(host);
    // Switches to the other language once the box exists: with the values 0 and 1, 1 - language is
    // the other one. The expectations below then hold only if the texts were fixed at
    // construction.
    control.SetLanguage(1 - c.language);
    EXPECT_EQ(box.windowTitle(), "About Quorvel");
    EXPECT_EQ(Text(box, "lbl1"), QString::fromUtf8(c.product));
    EXPECT_EQ(Text(box, "lbl2"), QString::fromUtf8(c.rights));
    EXPECT_EQ(Text(box, "lbl4"), QString::fromUtf8(c.homepage));
    EXPECT_EQ(Text(box, "cmdOk"), QString::fromUtf8(c.ok));
    EXPECT_EQ(Text(box, "lblLinkHomePage"), kHomePage);
  }
  // The language outlives the control, so it is put back to English for the tests that follow.
  SetLanguageBase(kEnglishBase);
}

TEST(AboutDialogTest, TheLinkLooksLikeOneAndOpensItsOwnAddress) {
  dbupdate::testing::ScriptedHost host;
  AboutDialog box(host);
  box.show();
  auto* link = box.findChild<QLabel*>("lblLinkHomePage");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  // Drops what was recorded while the box was made and shown, so that the list below holds the
  // clicks' calls alone.
  host.TakeCalls();
  // Neither the neighbouring label nor the right button may open anything: exactly one call is
  // expected from the three clicks.
  QTest::mouseClick(box.findChild<QLabel*>("lbl4"), Qt::LeftButton);
  QTest::mouseClick(link, Qt::RightButton);
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_THAT(host.TakeCalls(), ElementsAre(std::string("url:") + kHomePage));
  EXPECT_TRUE(box.isVisible()) << "the link closed the box";
}

TEST(AboutDialogTest, TheBoxShowsThePictureAndIsFixedAndCentred) {
  dbupdate::testing::ScriptedHost host;
  AboutDialog box(host);
  const auto* image = box.findChild<QLabel*>("Image1");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixmap().toImage(), ControlPicture().toImage());
  // A fixed size shows as equal minimum and maximum sizes.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  const QRect screen = box.screen()->geometry();
  // One pixel of slack covers rounding when the box and the screen differ in width by an odd
  // number.
  EXPECT_LE(std::abs(box.geometry().center().x() - screen.center().x()), 1);
}

TEST(AboutDialogTest, TheWidgetsAboutShowsTheBoxUntilOk) {
  DBUpdateWidget widget;
  DialogDriver driver;
  bool visible_inside = false;
  // Runs while About is still waiting, the only time the box can be seen open; visible_inside
  // carries the answer out.
  driver.Then([&](QWidget& dialog) {
    visible_inside = dialog.isVisible();
    DialogDriver::Click("cmdOk")(dialog);
  });
  QMetaObject::invokeMethod(&widget, "About");
  ASSERT_EQ(driver.seen().size(), 1u);
  EXPECT_EQ(driver.seen()[0].kind, "frmAbout");
  EXPECT_EQ(driver.seen()[0].title, "About Quorvel");
  EXPECT_TRUE(visible_inside);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace dbupdate::qt
