// The frame a host puts around the property page: the page "General" in a
// tab, then OK, Cancel and Apply. Apply is enabled while the page holds
// changes and applies them; OK applies and closes; Cancel drops them. The
// page loads from the selection when the frame is made.
#pragma once

#include <QDialog>
#include <QList>

#include "qt/property_page.h"

class QPushButton;

namespace dbupdate::qt {

class PropertyPageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PropertyPageDialog(const QList<QObject*>& selection, QWidget* parent = nullptr);

  PropertyPage& page() { return *page_; }

 private:
  PropertyPage* page_;
  QPushButton* apply_;
};

}  // namespace dbupdate::qt
