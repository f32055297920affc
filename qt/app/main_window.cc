/*
 * Lays out the window and ties its fields to the properties of one DBUpdateWidget, which holds the
 * actual settings. Edits go from a field to the control's setter, and the control's change signals
 * bring the value back to the field. Texts are set in Retranslate alone, which runs once at the
 * end of construction and again on each language change. RunUpdate starts a run and shows its
 * outcome, unless the error signal has already put a message in the same label.
 */
#include "qt/app/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/property_page_dialog.h"
#include "qt/texts.h"

namespace dbupdate::qt {
namespace {

QCheckBox* MakeCheck(QWidget* parent, const char* name) {
  auto* check = new QCheckBox(parent);
  check->setObjectName(name);
  return check;
}

// An outcome outside the three cases gives an empty text, which RunUpdate takes as nothing to
// show.
QString OutcomeText(const DBUpdateWidget& control) {
  switch (control.control().LastRunOutcome()) {
    case RunOutcome::kUpdated:
      return Text(QtText::kOutcomeUpdated);
    case RunOutcome::kKept:
      return Text(QtText::kOutcomeKept);
    case RunOutcome::kDiscarded:
      return Text(QtText::kOutcomeDiscarded);
    default:
      return {};
  }
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("MainWindow");
  control_ = new DBUpdateWidget(this);
  control_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(control_, &QWidget::customContextMenuRequested, this, &MainWindow::ControlMenu);
  auto* form = new QFormLayout;
  // PathRow stores the new field in reference_ through its reference parameter, so the field
  // exists only after this call.
  form->addRow(reference_label_ = new QLabel(this),
               PathRow(reference_, "txtDBRef", "cmdBrowseDBRef"));
  form->addRow(target_label_ = new QLabel(this),
               PathRow(target_, "txtDBToUpdate", "cmdBrowseDBToUpdate"));
  // PathRow hands back the row and the field but not the button, so the buttons are fetched by
  // object name; the names must match those passed above.
  browse_reference_ = findChild<QPushButton*>("cmdBrowseDBRef");
  browse_target_ = findChild<QPushButton*>("cmdBrowseDBToUpdate");
  policy_ = new QComboBox(this);
  policy_->setObjectName("cmbRegisterDeletionForWrongValues");
  form->addRow(policy_label_ = new QLabel(this), policy_);
  language_ = new QComboBox(this);
  language_->setObjectName("cmbLanguage");
  form->addRow(language_label_ = new QLabel(this), language_);
  auto_show_summary_ = MakeCheck(this, "chkAutoShowSummary");
  run_hide_ = MakeCheck(this, "chkRunHide");
  save_backup_ = MakeCheck(this, "chkSaveBackup");
  convert_old_versions_ = MakeCheck(this, "chkConvertOldVersions");
  for (QCheckBox* check : {auto_show_summary_, run_hide_, save_backup_, convert_old_versions_}) {
    form->addRow(check);
  }
  // The buddy takes the focus when the label's shortcut key is pressed.
  reference_label_->setBuddy(reference_);
  target_label_->setBuddy(target_);
  policy_label_->setBuddy(policy_);
  language_label_->setBuddy(language_);

  update_ = new QPushButton(this);
  update_->setObjectName("cmdUpdate");
  update_->setDefault(true);
  outcome_ = new QLabel(this);
  outcome_->setObjectName("lblOutcome");
  outcome_->setWordWrap(true);
  outcome_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(outcome_, 1);
  bottom->addWidget(update_, 0, Qt::AlignTop);

  auto* top = new QHBoxLayout;
  top->addWidget(control_, 0, Qt::AlignTop);
  top->addLayout(form, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);

  // The bindings connect to fields and combo boxes directly, so every one of them must have been
  // made by now.
  BindTexts();
  BindOptions();
  connect(update_, &QPushButton::clicked, this, &MainWindow::RunUpdate);
  // Raised during Update(). The flag tells RunUpdate, which carries on after the call, to leave
  // this message in place.
  connect(control_, &DBUpdateWidget::ErrorRaised, this,
          [this](int number, const QString& description) {
            outcome_->setText(Text(QtText::kOutcomeError).arg(number).arg(description));
            error_shown_ = true;
          });
  connect(control_, &DBUpdateWidget::LanguageChanged, this, &MainWindow::Retranslate);
  // The labels and buttons have been empty until now. This must come before resize, because the
  // height hint depends on the texts.
  Retranslate();
  resize(560, sizeHint().height());
}

// The menu is made afresh for each request, so its texts are in the current language. The position
// arrives in the control's coordinates and has to be mapped to the screen.
void MainWindow::ControlMenu(const QPoint& at) {
  QMenu menu(this);
  menu.setObjectName("mnuControl");
  menu.addAction(Text(QtText::kPropertiesMenu), this, [this] {
    PropertyPageDialog dialog({control_}, this);
    dialog.exec();
  });
  menu.addAction(Text(QtText::kAboutMenu), control_, &DBUpdateWidget::About);
  menu.exec(control_->mapToGlobal(at));
}

// Makes a field with a browse button beside it. The edit parameter is a reference to the member
// pointer, and it is set here for the caller.
QWidget* MainWindow::PathRow(QLineEdit*& edit, const char* name, const char* browse_name) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  edit = new QLineEdit(row);
  edit->setObjectName(name);
  auto* browse = new QPushButton(row);
  browse->setObjectName(browse_name);
  layout->addWidget(edit, 1);
  layout->addWidget(browse);
  QLineEdit* target = edit;
  // The object name decides which title the file dialog shows: "txtDBRef" means the reference, any
  // other name the target.
  const bool reference = std::string_view(name) == "txtDBRef";
  connect(browse, &QPushButton::clicked, this,
          [this, target, reference] { Browse(target, reference); });
  return row;
}

// Cancelling leaves the field and its property as they were.
void MainWindow::Browse(QLineEdit* edit, bool reference) {
  QFileDialog dialog(this, Text(reference ? QtText::kChooseReference : QtText::kChooseTarget));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({Text(QtText::kDatabaseFilter), "*"});
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (!edit->text().isEmpty()) dialog.selectFile(edit->text());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  edit->setText(dialog.selectedFiles().front());
  // setText does not emit editingFinished, so it is emitted by hand; otherwise the chosen path
  // would show in the field but never reach the control's property.
  emit edit->editingFinished();
}

// Each path field writes its property when edited and shows it when it
// changes; a locked property keeps its value, and the field shows that.
void MainWindow::BindTexts() {
  connect(reference_, &QLineEdit::editingFinished, this, [this] {
    control_->SetDBRef(reference_->text());
    reference_->setText(control_->DBRef());
  });
  connect(target_, &QLineEdit::editingFinished, this, [this] {
    control_->SetDBToUpdate(target_->text());
    target_->setText(control_->DBToUpdate());
  });
  // Covers changes made elsewhere, such as in the property page. setText does not emit
  // editingFinished, so showing the value does not write it back.
  connect(control_, &DBUpdateWidget::DBRefChanged, this,
          [this] { reference_->setText(control_->DBRef()); });
  connect(control_, &DBUpdateWidget::DBToUpdateChanged, this,
          [this] { target_->setText(control_->DBToUpdate()); });
}

// Each row names a check box with the getter, setter and change signal of its property, so one
// loop can connect all four. A new option needs a row here, besides its check box and its text in
// Retranslate.
void MainWindow::BindOptions() {
  struct Option {
    QCheckBox* check;
    bool (DBUpdateWidget::*get)() const;
    void (DBUpdateWidget::*set)(bool);
    void (DBUpdateWidget::*changed)();
  };
  const Option options[] = {
      {auto_show_summary_, &DBUpdateWidget::AutoShowSummary, &DBUpdateWidget::SetAutoShowSummary,
       &DBUpdateWidget::AutoShowSummaryChanged},
      {run_hide_, &DBUpdateWidget::RunHide, &DBUpdateWidget::SetRunHide,
       &DBUpdateWidget::RunHideChanged},
      {save_backup_, &DBUpdateWidget::SaveBackup, &DBUpdateWidget::SetSaveBackup,
       &DBUpdateWidget::SaveBackupChanged},
      {convert_old_versions_, &DBUpdateWidget::ConvertOldVersions,
       &DBUpdateWidget::SetConvertOldVersions, &DBUpdateWidget::ConvertOldVersionsChanged},
  };
  // The two directions do not chase each other: setChecked with the state the box already has
  // emits no toggled. The lambdas copy option, because the table is gone when this method returns.
  for (const Option& option : options) {
    connect(option.check, &QCheckBox::toggled, control_,
            [this, option](bool on) { (control_->*option.set)(on); });
    connect(control_, option.changed, option.check,
            [this, option] { option.check->setChecked((control_->*option.get)()); });
  }
  // activated comes only from a choice by the user, so refilling the list in Retranslate does not
  // change the property. The index is the policy value itself: the third item, abort, sets 2.
  connect(policy_, &QComboBox::activated, control_,
          [this](int index) { control_->SetRegisterDeletionForWrongValues(index); });
  connect(control_, &DBUpdateWidget::RegisterDeletionForWrongValuesChanged, policy_,
          [this] { policy_->setCurrentIndex(control_->RegisterDeletionForWrongValues()); });
  // No connection back is needed here, as LanguageChanged runs Retranslate, which selects the
  // current language.
  connect(language_, &QComboBox::activated, control_,
          [this](int index) { control_->SetLanguage(index); });
}

void MainWindow::Retranslate() {
  setWindowTitle(Text(QtText::kWindowTitle));
  reference_label_->setText(Text(QtText::kReference));
  target_label_->setText(Text(QtText::kTarget));
  browse_reference_->setText(Text(QtText::kBrowse));
  browse_target_->setText(Text(QtText::kBrowse));
  policy_label_->setText(Text(QtText::kPolicy));
  // Clearing the list loses the selection, so it is taken from the control again after the items
  // are added. Their order must match the policy values, from 0 for auto to 3 for prompt.
  policy_->clear();
  for (QtText item : {QtText::kPolicyAuto, QtText::kPolicyNoCreate, QtText::kPolicyAbort,
                      QtText::kPolicyPrompt}) {
    policy_->addItem(Text(item));
  }
  policy_->setCurrentIndex(control_->RegisterDeletionForWrongValues());
  language_label_->setText(Text(QtText::kLanguage));
  language_->clear();
  // The position is the language value: Spanish 0, English 1.
  language_->addItems({Text(QtText::kSpanish), Text(QtText::kEnglish)});
  language_->setCurrentIndex(control_->Language());
  auto_show_summary_->setText(Text(QtText::kAutoShowSummary));
  run_hide_->setText(Text(QtText::kRunHide));
  save_backup_->setText(Text(QtText::kSaveBackup));
  convert_old_versions_->setText(Text(QtText::kConvertOldVersions));
  update_->setText(Text(QtText::kUpdate));
}

void MainWindow::RunUpdate() {
  outcome_->clear();
  // Reset before Update(), since the error signal sets it during the call; an old true would hide
  // the outcome of a good run.
  error_shown_ = false;
  // Stays disabled until Update() returns, so a click handled in the meantime cannot start a
  // second run.
  update_->setEnabled(false);
  control_->Update();
  update_->setEnabled(true);
  const QString outcome = OutcomeText(*control_);
  if (error_shown_ || outcome.isEmpty()) return;
  outcome_->setText(outcome + "  " + Text(QtText::kElapsed).arg(control_->ElapsedTime()));
}

}  // namespace dbupdate::qt
