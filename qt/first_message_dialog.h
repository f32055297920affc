// frmFirstMessage, the introduction dialog a programmer sees once after
// placing the control: a tab strip with the introduction and a sample, a
// "don't show again" check box and OK; modal, fixed in size, centred on the
// screen, opening on the sample. Its texts are English in both languages.
// What the box holds when the dialog closes, by OK or by its close box, is
// the answer; the caller stores it.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QTabWidget;

namespace dbupdate::qt {

// The three texts, runs of blanks included: they break the lines.
QString IntroductionText();
QString UsageText();
QString SampleText();

class FirstMessageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FirstMessageDialog(QWidget* parent = nullptr);

  // "Don't show me this message again" is ticked.
  bool DontShowAgain() const;

 private:
  QTabWidget* tabs_;
  QCheckBox* dont_show_;
};

// Shows the dialog modally; true when the box was ticked as it closed.
bool ShowFirstMessage(QWidget* parent);

}  // namespace dbupdate::qt
