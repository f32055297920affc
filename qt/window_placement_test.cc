/*
 * Checks that texts show whole, first for FitText on bare labels and then in the real dialogs.
 * TextFits is the shared measure for both. The label cases compare the geometry before and after
 * one call; the dialog cases show each dialog, gather its visible labels and buttons, and test
 * them for fit, for staying inside and for overlap. Real font metrics decide the sizes, so the
 * checks compare against size hints instead of fixed pixel results.
 */
#include "qt/window_placement.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "messages/catalogue.h"
#include "qt/about_dialog.h"
#include "qt/first_message_dialog.h"
#include "tests/support/scripted_host.h"

namespace dbupdate::qt {
namespace {

// What a text widget needs to show its whole text where it stands.
bool TextFits(const QWidget& widget) {
  const auto* label = qobject_cast<const QLabel*>(&widget);
  // A wrapped label can trade width for height, so it is judged by the height its present width
  // calls for.
  if (label && label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
  return widget.sizeHint().width() <= widget.width();
}

// One label and the limit given to FitText; place and right_edge are both in the parent's pixels.
struct FitCase {
  const char* name;
  QString text;
  bool wrap;
  QRect place;
  int right_edge;
};

TEST(WindowPlacementTest, ATextTooWideForItsPlaceWidensThenGrowsDownAndOnlyAsFarAsAllowed) {
  const QString long_text = "A text far longer than the narrow place the layout gave it, in words";
  const FitCase cases[] = {
      {"fits already", "OK", false, QRect(10, 10, 200, 20), 400},
      {"one line widens", long_text, false, QRect(10, 10, 40, 20), 2000},
      {"one line stops at the edge", long_text, false, QRect(10, 10, 40, 20), 120},
      {"wrapped widens", long_text, true, QRect(10, 10, 40, 40), 2000},
      {"wrapped grows down at the edge", long_text, true, QRect(10, 10, 40, 20), 120},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget parent;
    QLabel label(c.text, &parent);
    label.setWordWrap(c.wrap);
    label.setGeometry(c.place);
    FitText(label, c.right_edge);
    EXPECT_EQ(label.pos(), c.place.topLeft());
    EXPECT_GE(label.width(), c.place.width());
    EXPECT_GE(label.height(), c.place.height());
    // QRect::right() is x + width - 1, so a label stopped at edge 120 reports 119. The max allows
    // for a place that already reached past the edge.
    EXPECT_LE(label.geometry().right(), std::max(c.place.right(), c.right_edge));
    // A one-line text fits exactly when its hint ends by right_edge; a wrapped one must fit in
    // every case, since its height has no limit.
    const bool room = c.place.x() + label.sizeHint().width() <= c.right_edge;
    EXPECT_EQ(TextFits(label), c.wrap || room);
    if (!c.wrap && !room) {
      // A text that cannot fit must still have used all the width allowed: 10 + 110 = 120.
      EXPECT_EQ(label.x() + label.width(), c.right_edge);
    }
  }
}

// The dialog comes from a function so that it is built only after the case's language has been
// set.
struct DialogCase {
  const char* name;
  int language;
  std::function<std::unique_ptr<QWidget>()> make;
};

TEST(WindowPlacementTest, EveryTextOfTheAboutBoxAndTheIntroductionShowsWholeAndApart) {
  dbupdate::testing::ScriptedHost host;
  const DialogCase cases[] = {
      {"About, English", kEnglishBase, [&] { return std::make_unique<AboutDialog>(host); }},
      {"About, Spanish", kSpanishBase, [&] { return std::make_unique<AboutDialog>(host); }},
      {"introduction, its sample", kEnglishBase,
       [] { return std::make_unique<FirstMessageDialog>(); }},
      {"introduction, its first tab", kEnglishBase,
       [] {
         auto dialog = std::make_unique<FirstMessageDialog>();
         dialog->findChild<QTabWidget*>("tab1")->setCurrentIndex(0);
         return dialog;
       }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetLanguageBase(c.language);
    std::unique_ptr<QWidget> dialog = c.make();
    // isVisible is true only once the dialog is shown, and a tab page that is not current stays
    // hidden, which is why the introduction has two cases.
    dialog->show();
    std::vector<QWidget*> texts;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      const bool text = qobject_cast<QAbstractButton*>(child) ||
                        (qobject_cast<QLabel*>(child) && child->objectName() != "Image1");
      if (text && child->isVisible()) texts.push_back(child);
    }
    // Without this, a dialog where no text was found would pass the loops below unchecked.
    ASSERT_GE(texts.size(), 3u);
    for (QWidget* text : texts) {
      EXPECT_TRUE(TextFits(*text)) << text->objectName().toStdString();
      EXPECT_TRUE(dialog->rect().contains(text->mapTo(dialog.get(), text->rect().bottomRight())))
          << text->objectName().toStdString();
      for (QWidget* other : texts) {
        // geometry() is relative to the parent, so only siblings can be compared.
        if (other == text || other->parentWidget() != text->parentWidget()) continue;
        EXPECT_FALSE(text->geometry().intersects(other->geometry()))
            << text->objectName().toStdString() << " over " << other->objectName().toStdString();
      }
    }
  }
  // The language is shared by the whole process; later tests get English back.
  SetLanguageBase(kEnglishBase);
}

}  // namespace
}  // namespace dbupdate::qt
