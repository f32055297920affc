/*
 * Puts a question with two buttons and returns the choice. AskKeepOrDiscard() builds the dialog
 * from the caller's texts and blocks in exec(). Both buttons close it through accept(), so the
 * result of exec() cannot tell them apart; each handler therefore stores its answer first.
 */
#include "qt/keep_or_discard_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "qt/window_placement.h"

namespace dbupdate::qt {
namespace {

// The original layout, in its units.
constexpr QSize kSize(5160, 1560);
constexpr QRect kMessage(570, 240, 4005, 675);
// At 15 twips to a pixel, as on a 96 dpi screen, this button stands at 64, 76.
constexpr QRect kKeep(960, 1140, 1375, 315);
constexpr QRect kDiscard(2850, 1140, 1375, 315);

// Passes the size along, so a text is not cut at a zero byte.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

QPushButton* MakeButton(QWidget* parent, const char* name, const std::string& caption,
                        const QRect& place) {
  auto* button = new QPushButton(FromUtf8(caption), parent);
  button->setObjectName(name);
  button->setGeometry(TwipScale(*parent)(place));
  return button;
}

}  // namespace

PreguntaMantenerDialog::PreguntaMantenerDialog(const KeepOrDiscardTexts& texts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("frmPreguntaMantener");
  setWindowTitle(" ");
  setModal(true);
  const TwipScale scale(*this);
  setFixedSize(scale(kSize));
  auto* message = new QLabel(FromUtf8(texts.message), this);
  message->setObjectName("lblMensaje");
  message->setGeometry(scale(kMessage));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  // The message is shown literally, even if it contains something that looks like markup.
  message->setTextFormat(Qt::PlainText);
  QPushButton* keep = MakeButton(this, "cmdKeep", texts.keep_caption, kKeep);
  QPushButton* discard = MakeButton(this, "cmdDiscard", texts.discard_caption, kDiscard);
  // Enter chooses to keep.
  keep->setDefault(true);
  connect(keep, &QPushButton::clicked, this, [this] {
    answer_ = KeepOrDiscardAnswer::kKeep;
    accept();
  });
  connect(discard, &QPushButton::clicked, this, [this] {
    answer_ = KeepOrDiscardAnswer::kDiscard;
    accept();
  });
  move(CentredOnScreen(*this));
}

KeepOrDiscardAnswer AskKeepOrDiscard(QWidget* parent, const KeepOrDiscardTexts& texts) {
  PreguntaMantenerDialog dialog(texts, parent);
  dialog.exec();
  return dialog.Answer();
}

}  // namespace dbupdate::qt
