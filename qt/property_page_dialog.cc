/*
 * Wires a property page to the buttons of a modal dialog. The selection is loaded before the
 * signals are connected, so Apply takes its first state from Changed() and later ones from
 * ChangedStateChanged. OK writes through ApplyChanges if the page holds changes and then closes,
 * while Cancel closes without writing.
 */
#include "qt/property_page_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "qt/texts.h"

namespace dbupdate::qt {

PropertyPageDialog::PropertyPageDialog(const QList<QObject*>& selection, QWidget* parent)
    : QDialog(parent), page_(new PropertyPage) {
  setObjectName("PropertyPages");
  setWindowTitle(Text(QtText::kProperties));
  setModal(true);
  auto* tabs = new QTabWidget(this);
  // The page was made without a parent; the tab widget takes ownership here.
  tabs->addTab(page_, page_->windowTitle());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Apply);
  buttons->button(QDialogButtonBox::Ok)->setText(Text(QtText::kOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(Text(QtText::kCancel));
  apply_ = buttons->button(QDialogButtonBox::Apply);
  apply_->setObjectName("cmdApply");
  apply_->setText(Text(QtText::kApply));
  buttons->button(QDialogButtonBox::Ok)->setObjectName("cmdOk");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cmdCancel");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  page_->SelectionChanged(selection);
  apply_->setEnabled(page_->Changed());
  connect(page_, &PropertyPage::ChangedStateChanged, apply_, &QPushButton::setEnabled);
  connect(apply_, &QPushButton::clicked, page_, &PropertyPage::ApplyChanges);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // An untouched page is closed without writing, so the object's setters don't run for nothing.
    if (page_->Changed()) page_->ApplyChanges();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace dbupdate::qt
