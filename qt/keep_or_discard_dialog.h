// frmPreguntaMantener, the keep-or-discard question at the end of an
// incomplete run, as a modal Qt dialog: one centred, wrapped text and the
// buttons cmdKeep (the default) and cmdDiscard, a title of one blank and no
// close button, centred on the screen. Only Discard answers Discard: Escape
// or closing the window by any other way leaves the answer at Closed,
// which the run takes as Keep.
#pragma once

#include <QDialog>

#include "dbupdate/host.h"

class QLabel;
class QPushButton;

namespace dbupdate::qt {

class PreguntaMantenerDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreguntaMantenerDialog(const KeepOrDiscardTexts& texts, QWidget* parent = nullptr);

  KeepOrDiscardAnswer Answer() const { return answer_; }

 private:
  KeepOrDiscardAnswer answer_ = KeepOrDiscardAnswer::kClosed;
};

// Shows the question modally and returns its answer.
KeepOrDiscardAnswer AskKeepOrDiscard(QWidget* parent, const KeepOrDiscardTexts& texts);

}  // namespace dbupdate::qt
