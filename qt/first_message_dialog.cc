/*
 * Lays out and runs a modal dialog with two pages of text, a check box and an OK button. The
 * constructor places everything from fixed rectangles, converted by TwipScale, then measures the
 * wrapped introduction and makes the dialog taller if the text needs it. ShowFirstMessage() runs
 * the dialog and reports the state of the check box.
 */
#include "qt/first_message_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "qt/window_placement.h"

namespace dbupdate::qt {
namespace {

// The original layout, in its units.
constexpr QSize kSize(5565, 3030);
// The tabs, the check box and OK are placed relative to the dialog, the three labels relative to
// their page. A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: OK, at 3720,
// 2640, comes to 248, 176 and is 85 by 21 pixels.
constexpr QRect kTabs(0, 0, 5535, 2395);
constexpr QRect kIntroduction(120, 120, 5130, 1735);
constexpr QRect kUsage(480, 90, 3615, 855);
constexpr QRect kSample(480, 1020, 4575, 855);
constexpr QRect kDontShow(240, 2520, 2895, 375);
constexpr QRect kOk(3720, 2640, 1275, 315);
// The least room between two controls side by side.
constexpr int kGap = 60;

QString Blanks(int count) { return QString(count, QLatin1Char(' ')); }

QLabel* MakeLabel(QWidget* page, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, page);
  label->setObjectName(name);
  label->setGeometry(TwipScale(*page)(place));
  label->setWordWrap(true);
  // Keeps Qt from taking the text for rich text, where a run of blanks would shrink to one.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Made without a parent; addTab() takes the page over.
QWidget* MakePage(const char* name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  return page;
}

}  // namespace

QString IntroductionText() {
  return "This ocx control is developed for programmers that need to update the structure of a "
         "database by program keeping the data inside the database. (It is for Access databases "
         "3.0 - from Access 97 -). It is usefull in that cases where you have distributed some "
         "versions of a program, and later, in newer versions of the program you have made "
         "changes to the structure of database; like add tables or add (or delete) some fields "
         "to a table, change relations or index keys. It compares the structure of the database "
         "(set by DatabaseToUpdate property) with a reference archive set by DatabaseReference "
         "property.";
}

QString UsageText() {
  return "To use this control:" + Blanks(51) +
         "Set the DBRef and the DBToUpdate properties at design or run time; then call the method "
         "Update." +
         Blanks(15);
}

// The tests compare this text whole and both ends of the usage text, blanks counted, so a change
// here has to be made there too.
QString SampleText() {
  return "Example code:" + Blanks(59) +
         "DBUpdate1.DBRef = \"C:\\MyProject\\Ref.mdb\" "
         "DBUpdate1.DBToUpdate = \"C:\\MyProject\\MyDb.mdb\" DBUpdate1.Update";
}

// CustomizeWindowHint turns off the default title bar buttons; the hints after it bring back the
// title and the close box.
FirstMessageDialog::FirstMessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("frmFirstMessage");
  setWindowTitle(" ");
  setModal(true);
  const TwipScale scale(*this);
  setFixedSize(scale(kSize));
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tab1");
  tabs_->setGeometry(scale(kTabs));
  QWidget* introduction = MakePage("pic(0)");
  QLabel* introduction_text = MakeLabel(introduction, "lbl(3)", IntroductionText(), kIntroduction);
  QWidget* sample = MakePage("pic(1)");
  MakeLabel(sample, "lbl(0)", UsageText(), kUsage);
  MakeLabel(sample, "lbl(1)", SampleText(), kSample);
  tabs_->addTab(introduction, "&Introduction");
  tabs_->addTab(sample, "Sample c&ode");
  // Works only once both pages are added, as an index without a page is ignored.
  tabs_->setCurrentIndex(1);
  dont_show_ = new QCheckBox("&Don't show me this message again", this);
  dont_show_->setObjectName("chkNoShowMessage");
  dont_show_->setGeometry(scale(kDontShow));
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("cmdOk");
  ok->setGeometry(scale(kOk));
  // The limit is OK's left edge less the gap, 3720 - 60 = 3660 twips, so OK has to be placed
  // first.
  FitText(*dont_show_, ok->x() - scale(kGap));
  // A face wider than the original's needs more lines for the introduction:
  // its page, the dialog and what stands below grow or move by as many.
  const int more = std::max(0, introduction_text->heightForWidth(introduction_text->width()) -
                                   introduction_text->height());
  // If the text needs 150 pixels at the label's width and the label has 116, more is 34. Text that
  // fits gives 0, so nothing ever shrinks.
  introduction_text->resize(introduction_text->width(), introduction_text->height() + more);
  tabs_->resize(tabs_->width(), tabs_->height() + more);
  for (QWidget* below : {static_cast<QWidget*>(dont_show_), static_cast<QWidget*>(ok)}) {
    below->move(below->x(), below->y() + more);
  }
  // The size was fixed above, so growing the dialog means fixing it anew.
  setFixedSize(width(), height() + more);
  ok->setDefault(true);
  // The close box and Escape end in QDialog's reject() instead, which leaves the check box as it
  // is.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // Comes last, so that the dialog is centred at its final size.
  move(CentredOnScreen(*this));
}

bool FirstMessageDialog::DontShowAgain() const { return dont_show_->isChecked(); }

bool ShowFirstMessage(QWidget* parent) {
  FirstMessageDialog dialog(parent);
  // The result of exec() is dropped, because a tick counts however the dialog was closed.
  dialog.exec();
  return dialog.DontShowAgain();
}

}  // namespace dbupdate::qt
