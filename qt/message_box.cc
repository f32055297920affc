/*
 * Turns a numeric style into a Qt message box, runs it modally and turns the pressed button back
 * into a number. The low three bits of the style choose the buttons and the next group the icon,
 * so the two lookups work independently on the same value. Building is separate from showing, and
 * ShowMessageBox consults the button table again when the box closed without a button.
 */
#include "qt/message_box.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>
#include <memory>
#include <vector>

#include "dbupdate/host.h"
#include "qt/texts.h"

namespace dbupdate::qt {
namespace {

using Button = QMessageBox::StandardButton;

struct ButtonSet {
  std::vector<Button> buttons;
  // What closing the box answers.
  Button escape;
};

// Style 51 gives 51 & 7 = 3, so Yes, No and Cancel, while its icon part, 51 & 0x70 = 48, plays no
// part here. Values 6 and 7 fall back to OK. Closing answers Abort in style 2 and No in style 4,
// which have no Cancel.
ButtonSet ButtonsFor(int32_t style) {
  switch (style & 0x7) {
    case 1:
      return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case 2:
      return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Abort};
    case 3:
      return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case 4:
      return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::No};
    case 5:
      return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
    default:
      return {{QMessageBox::Ok}, QMessageBox::Ok};
  }
}

QMessageBox::Icon IconFor(int32_t style) {
  switch (style & 0x70) {
    case 16:
      return QMessageBox::Critical;
    case 32:
      return QMessageBox::Question;
    case 48:
      return QMessageBox::Warning;
    case 64:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QString CaptionOf(Button button) {
  switch (button) {
    case QMessageBox::Cancel:
      return Text(QtText::kCancel);
    case QMessageBox::Abort:
      return Text(QtText::kAbort);
    case QMessageBox::Retry:
      return Text(QtText::kRetry);
    case QMessageBox::Ignore:
      return Text(QtText::kIgnore);
    case QMessageBox::Yes:
      return Text(QtText::kYes);
    case QMessageBox::No:
      return Text(QtText::kNo);
    default:
      return Text(QtText::kOk);
  }
}

}  // namespace

QMessageBox* MakeMessageBox(QWidget* parent, const QString& text, int32_t style) {
  auto* box = new QMessageBox(parent);
  box->setWindowTitle(QGuiApplication::applicationDisplayName());
  box->setText(text);
  // Keeps Qt from taking markup characters in the text for rich text.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(IconFor(style));
  const ButtonSet set = ButtonsFor(style);
  for (Button button : set.buttons) box->addButton(button)->setText(CaptionOf(button));
  box->setDefaultButton(set.buttons.front());
  // button() finds only buttons already added, so this must follow the loop.
  box->setEscapeButton(box->button(set.escape));
  return box;
}

int32_t ResultOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Cancel:
      return kMbResultCancel;
    case QMessageBox::Abort:
      return 3;
    case QMessageBox::Retry:
      return 4;
    case QMessageBox::Ignore:
      return 5;
    case QMessageBox::Yes:
      return kMbResultYes;
    case QMessageBox::No:
      return kMbResultNo;
    default:
      return kMbResultOk;
  }
}

int32_t ShowMessageBox(QWidget* parent, const QString& text, int32_t style) {
  std::unique_ptr<QMessageBox> box(MakeMessageBox(parent, text, style));
  box->exec();
  const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
  // Without a clicked button the lookup yields NoButton; for style 4 that becomes No, hence 7.
  return ResultOf(pressed == QMessageBox::NoButton ? ButtonsFor(style).escape : pressed);
}

}  // namespace dbupdate::qt
