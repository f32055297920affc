// frmAbout, the control's About box, as a modal Qt dialog: the control's
// picture, the product line, the rights notice, the homepage label with the
// maker's address as a link, and an OK button, in the message language
// current when the box is made; fixed in size, centred on the screen. A
// click on the link asks the host to open the address, whose answer is not
// looked at (the Qt host opens http and https addresses only).
#pragma once

#include <QDialog>

#include "dbupdate/host.h"

class QLabel;

namespace dbupdate::qt {

// The maker's web address the About box shows and opens.
inline constexpr const char* kHomePage = "https://www.quorvel.com/dbupdate";

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(Host& host, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  Host& host_;
  QLabel* link_;
};

}  // namespace dbupdate::qt
