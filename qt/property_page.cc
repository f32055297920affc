/*
 * Builds a form of path boxes, password boxes, lists and check boxes, and carries ten values
 * between it and the named properties of one object. The constructor makes the widgets, lays them
 * out and then connects their signals, since the later steps use the widgets of the first.
 * SelectionChanged fills the form with loading_ set, so the signals this raises don't count as
 * edits. Later edits end in SetChanged, which signals a flip of the state, and ApplyChanges writes
 * the whole form back and clears it.
 */
#include "qt/property_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "control/file_ops.h"
#include "messages/catalogue.h"
#include "qt/message_box.h"
#include "qt/texts.h"
#include "qt/window_placement.h"

namespace dbupdate::qt {
namespace {

// The original page and box widths, in its units.
constexpr QSize kSize(6105, 3465);
constexpr int kLabelWidth = 2205;
constexpr int kPathWidth = 2700;
constexpr int kPasswordWidth = 1500;
constexpr int kButtonWidth = 800;
constexpr int kListWidth = 2685;
constexpr int32_t kMbOkOnly = 0;

// Position is the stored number: FillList selects by index and ApplyChanges writes the index back,
// so a reordered entry would change the meaning of saved values.
constexpr const char* kPolicyNames[] = {"dbuAutoDeletion", "dbuNoCreate", "dbuAbortUpdate",
                                        "dbuPromptToUser"};
constexpr const char* kLanguageNames[] = {"dbuSpanish", "dbuEnglish"};

QString Message(int n) { return QString::fromStdString(GetMessage(n)); }

// The box has to exist first, as it becomes the label's buddy: the letter after & in the caption
// then moves the focus to it.
QLabel* MakeLabel(QWidget* page, const char* name, const char* caption, QWidget* buddy) {
  auto* label = new QLabel(caption, page);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setBuddy(buddy);
  return label;
}

// The password flag settles both modes: a password box is masked and can be typed in, while a path
// box is read-only and changes through setText.
QLineEdit* MakeBox(QWidget* page, const char* name, bool password, int width) {
  auto* box = new QLineEdit(page);
  box->setObjectName(name);
  box->setReadOnly(!password);
  if (password) box->setEchoMode(QLineEdit::Password);
  box->setFixedWidth(TwipScale(*page)(width));
  return box;
}

template <typename T>
T* Named(QWidget* page, const char* name, T* widget) {
  widget->setObjectName(name);
  widget->setParent(page);
  return widget;
}

}  // namespace

PropertyPage::PropertyPage(QWidget* parent) : QWidget(parent) {
  setObjectName("Pagina1");
  setWindowTitle("General");
  db_ref_ = MakeBox(this, "txtDBRef", false, kPathWidth);
  change_db_ref_ = Named(this, "cmdChangeDBRef", new QPushButton("&Change"));
  db_ref_password_ = MakeBox(this, "txtDBRefPassword", true, kPasswordWidth);
  db_to_update_ = MakeBox(this, "txtDBToUpdate", false, kPathWidth);
  change_db_to_update_ = Named(this, "cmdChangeDBToUpdate", new QPushButton("C&hange"));
  db_to_update_password_ = MakeBox(this, "txtDBToUpdatePassword", true, kPasswordWidth);
  policy_ = Named(this, "cmbRegisterDeletionForWrongValues", new QComboBox);
  language_ = Named(this, "cmbLanguage", new QComboBox);
  auto_show_summary_ = Named(this, "chkAutoShowSummary", new QCheckBox("A&utoShowSummary"));
  run_hide_ = Named(this, "chkRunHide", new QCheckBox("RunHid&e"));
  save_backup_ = Named(this, "chkSaveBackup", new QCheckBox("Sa&veBackup"));
  convert_old_versions_ =
      Named(this, "chkConvertOldVersions", new QCheckBox("Co&nvertOldVersions"));
  BuildLayout();
  ConnectEdits();
}

void PropertyPage::BuildLayout() {
  const TwipScale scale(*this);
  setMinimumSize(scale(kSize));
  auto* grid = new QGridLayout(this);
  const auto row = [&](int at, QLabel* label, QWidget* box, QWidget* button) {
    grid->addWidget(label, at, 0);
    grid->addWidget(box, at, 1, Qt::AlignLeft);
    if (button) grid->addWidget(button, at, 2);
  };
  row(0, MakeLabel(this, "lblDBRef", "DB&Ref:", db_ref_), db_ref_, change_db_ref_);
  row(1, MakeLabel(this, "lblDBRefPassword", "Passwor&d:", db_ref_password_), db_ref_password_,
      nullptr);
  row(2, MakeLabel(this, "lblDBToUpdate", "DBToU&pdate:", db_to_update_), db_to_update_,
      change_db_to_update_);
  row(3, MakeLabel(this, "lblDBToUpdatePassword", "Pass&word:", db_to_update_password_),
      db_to_update_password_, nullptr);
  row(4,
      MakeLabel(this, "lblRegisterDeletionForWrongValues",
                "RegisterDeletion&ForWrongValues:", policy_),
      policy_, nullptr);
  row(5, MakeLabel(this, "lblLanguage", "&Language:", language_), language_, nullptr);
  auto* checks = new QGridLayout;
  checks->addWidget(auto_show_summary_, 0, 0);
  checks->addWidget(run_hide_, 1, 0);
  checks->addWidget(save_backup_, 0, 1);
  checks->addWidget(convert_old_versions_, 1, 1);
  grid->addLayout(checks, 6, 1, 1, 2);
  grid->setColumnMinimumWidth(0, scale(kLabelWidth));
  change_db_ref_->setFixedWidth(scale(kButtonWidth));
  change_db_to_update_->setFixedWidth(scale(kButtonWidth));
  policy_->setFixedWidth(scale(kListWidth));
  language_->setFixedWidth(scale(kListWidth));
  // Row 7 holds nothing and takes up spare height, so the rows above stay together at the top.
  grid->setRowStretch(7, 1);
  QWidget* order[] = {db_ref_,
                      change_db_ref_,
                      db_ref_password_,
                      db_to_update_,
                      change_db_to_update_,
                      db_to_update_password_,
                      policy_,
                      language_,
                      auto_show_summary_,
                      run_hide_,
                      save_backup_,
                      convert_old_versions_};
  // Links neighbours pairwise: twelve widgets need eleven calls, and the check boxes are visited
  // down the left column, then down the right.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// setChecked and setCurrentIndex don't raise clicked and activated, but setText does raise
// textChanged, which is why a load needs loading_.
void PropertyPage::ConnectEdits() {
  const auto edited = [this] { SetChanged(true); };
  for (QCheckBox* check : {auto_show_summary_, run_hide_, save_backup_, convert_old_versions_}) {
    connect(check, &QCheckBox::clicked, this, edited);
  }
  for (QComboBox* list : {policy_, language_}) {
    connect(list, &QComboBox::activated, this, edited);
  }
  for (QLineEdit* password : {db_ref_password_, db_to_update_password_}) {
    connect(password, &QLineEdit::textChanged, this, edited);
  }
  for (QLineEdit* path : {db_ref_, db_to_update_}) {
    connect(path, &QLineEdit::textChanged, this, [this, edited] {
      edited();
      RefreshCaptions();
    });
  }
  connect(change_db_ref_, &QPushButton::clicked, this,
          [this] { ChooseFile(*db_ref_, "Access 97 reference database file"); });
  connect(change_db_to_update_, &QPushButton::clicked, this,
          [this] { ChooseFile(*db_to_update_, "Access 97 to update database file"); });
}

// The stored flag is what keeps SelectionChanged and ApplyChanges off the two password properties;
// emptying the boxes removes what an earlier load put there.
void PropertyPage::SetPasswordsEditable(bool editable) {
  passwords_ = editable;
  for (QLineEdit* password : {db_ref_password_, db_to_update_password_}) {
    if (!editable) password->clear();
    password->setEnabled(editable);
    password->setToolTip(editable ? QString() : Text(QtText::kPasswordsAtRunTime));
  }
}

// Signals flips, not edits: typing three letters into a password box emits
// ChangedStateChanged(true) once. During a load nothing gets through.
void PropertyPage::SetChanged(bool changed) {
  if (loading_ || changed_ == changed) return;
  changed_ = changed;
  emit ChangedStateChanged(changed);
}

void PropertyPage::FillList(QComboBox& list, const char* const* names, int count, int value) {
  list.hide();
  list.clear();
  for (int i = 0; i < count; ++i) list.addItem(QString::number(i) + " - " + names[i]);
  list.setCurrentIndex(value);
  list.show();
}

// With an empty selection the page keeps its texts and its changed state, and ApplyChanges has no
// target and does nothing. first_ is a QPointer, so it also turns null if the object is destroyed.
void PropertyPage::SelectionChanged(const QList<QObject*>& selection) {
  first_ = selection.isEmpty() ? nullptr : selection.front();
  if (!first_) return;
  loading_ = true;
  // An unknown name yields an invalid QVariant, which converts to false, an empty string or 0.
  const auto read = [this](const char* name) { return first_->property(name); };
  auto_show_summary_->setChecked(read("AutoShowSummary").toBool());
  run_hide_->setChecked(read("RunHide").toBool());
  save_backup_->setChecked(read("SaveBackup").toBool());
  convert_old_versions_->setChecked(read("ConvertOldVersions").toBool());
  db_to_update_->setText(read("DBToUpdate").toString());
  db_ref_->setText(read("DBRef").toString());
  if (passwords_) {
    db_to_update_password_->setText(read("DBToUpdatePassword").toString());
    db_ref_password_->setText(read("DBRefPassword").toString());
  }
  FillList(*policy_, kPolicyNames, std::size(kPolicyNames),
           read("RegisterDeletionForWrongValues").toInt());
  FillList(*language_, kLanguageNames, std::size(kLanguageNames), read("Language").toInt());
  // Needed even though a path change refreshes the captions too: textChanged stays silent when the
  // path is the same as before, yet the language may have changed since.
  RefreshCaptions();
  // Must come before SetChanged(false), which would return early while loading_ is set and leave
  // an old changed state standing.
  loading_ = false;
  SetChanged(false);
}

// Writes the values whether or not they were edited, in a fixed order that the tests pin down.
// Without a target it returns before clearing the changed state.
void PropertyPage::ApplyChanges() {
  if (!first_) return;
  const auto write = [this](const char* name, const QVariant& value) {
    if (writer_) {
      writer_(*first_, name, value);
    } else {
      first_->setProperty(name, value);
    }
  };
  write("RunHide", run_hide_->isChecked());
  write("SaveBackup", save_backup_->isChecked());
  write("ConvertOldVersions", convert_old_versions_->isChecked());
  write("AutoShowSummary", auto_show_summary_->isChecked());
  write("DBToUpdate", db_to_update_->text());
  write("DBRef", db_ref_->text());
  if (passwords_) {
    write("DBToUpdatePassword", db_to_update_password_->text());
    write("DBRefPassword", db_ref_password_->text());
  }
  write("RegisterDeletionForWrongValues", policy_->currentIndex());
  write("Language", language_->currentIndex());
  SetChanged(false);
}

void PropertyPage::RefreshCaptions() {
  // An empty path picks message 65, a filled one 24; the other button has its own pair, 66 and 25,
  // so the access keys of the two can differ.
  change_db_ref_->setText(Message(db_ref_->text().isEmpty() ? 65 : 24));
  change_db_to_update_->setText(Message(db_to_update_->text().isEmpty() ? 66 : 25));
}

// Blocks in a modal dialog. Cancelling, or naming something that isn't a normal file, leaves the
// path and the changed state alone.
void PropertyPage::ChooseFile(QLineEdit& path, const char* title) {
  QFileDialog files(this);
  files.setObjectName("Caja");
  files.setOption(QFileDialog::DontUseNativeDialog);
  files.setWindowTitle(title);
  files.selectFile(path.text());
  // A name typed without a suffix gets this one, so ref becomes ref.db.
  files.setDefaultSuffix("db");
  files.setNameFilter(Text(QtText::kDatabaseFilter));
  // Any name may be typed: one that does not exist gets its own message.
  files.setFileMode(QFileDialog::AnyFile);
  files.setAcceptMode(QFileDialog::AcceptOpen);
  if (files.exec() != QDialog::Accepted) return;
  const QStringList chosen = files.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return;
  if (!files::IsNormalFile(chosen.front().toStdString())) {
    ShowMessageBox(this, Message(19), kMbOkOnly);
    return;
  }
  path.setText(chosen.front());
  // setText emits nothing when the same file is picked again, so the change is also marked here.
  SetChanged(true);
}

}  // namespace dbupdate::qt
