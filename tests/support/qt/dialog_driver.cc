/*
 * Watches for the active modal dialog on a timer and answers it with the next queued action, which
 * lets a test call code that blocks inside a dialog's own event loop. Poll records the dialog
 * through Describe before the action touches it. Queue the actions with Then before the dialogs
 * open; the destructor fails the test if some remain.
 */
#include "tests/support/qt/dialog_driver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "qt/message_box.h"

namespace dbupdate::qt::testing {
namespace {

// Property set on a dialog once it is handled, so that a later tick that still finds it open
// neither records it again nor spends another action on it.
constexpr const char* kDriven = "dbupdate-test-driven";

SeenDialog Describe(QWidget& dialog) {
  SeenDialog seen;
  seen.title = dialog.windowTitle();
  seen.geometry = dialog.frameGeometry();
  const QCursor* cursor = QGuiApplication::overrideCursor();
  seen.wait_cursor = cursor && cursor->shape() == Qt::WaitCursor;
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    seen.kind = "box";
    seen.text = box->text();
    seen.style = StyleOf(*box);
    for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
  } else if (qobject_cast<QFileDialog*>(&dialog)) {
    seen.kind = "file";
  } else {
    seen.kind =
        dialog.objectName() == "frmPreguntaMantener" ? "keep-or-discard" : dialog.objectName();
    if (auto* label = dialog.findChild<QLabel*>("lblMensaje")) seen.text = label->text();
    for (const char* name : {"cmdKeep", "cmdDiscard"}) {
      if (auto* button = dialog.findChild<QPushButton*>(name)) seen.buttons << button->text();
    }
  }
  return seen;
}

}  // namespace

int StyleOf(const QMessageBox& box) {
  int icon = 0;
  switch (box.icon()) {
    case QMessageBox::Critical:
      icon = 16;
      break;
    case QMessageBox::Question:
      icon = 32;
      break;
    case QMessageBox::Warning:
      icon = 48;
      break;
    case QMessageBox::Information:
      icon = 64;
      break;
    default:
      break;
  }
  const auto buttons = box.standardButtons();
  // The sum follows the message box style values: a question with Yes and No is 32 + 4 = 36. An
  // unlisted set of buttons gives -1 whatever the icon, while an unlisted icon counts as 0.
  int set = -1;
  if (buttons == QMessageBox::Ok) set = 0;
  if (buttons == (QMessageBox::Ok | QMessageBox::Cancel)) set = 1;
  if (buttons == (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) set = 3;
  if (buttons == (QMessageBox::Yes | QMessageBox::No)) set = 4;
  return set < 0 ? -1 : icon + set;
}

DialogDriver::DialogDriver() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &DialogDriver::Poll);
  timer_.start();
}

DialogDriver::~DialogDriver() {
  EXPECT_TRUE(actions_.empty()) << actions_.size() << " dialog actions left unused";
}

DialogDriver& DialogDriver::Then(Action action) {
  actions_.push_back(std::move(action));
  return *this;
}

DialogDriver::Action DialogDriver::Press(int result) {
  return [result](QWidget& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr) << "expected a message box";
    for (QAbstractButton* button : box->buttons()) {
      if (ResultOf(box->standardButton(button)) == result) return button->click();
    }
    // The box is closed even after the failure, or its event loop would keep the test waiting.
    ADD_FAILURE() << "no button answers " << result;
    box->reject();
  };
}

DialogDriver::Action DialogDriver::Click(const char* name) {
  // Only the pointer is captured, so name must live until the action runs; a string literal does.
  return [name](QWidget& dialog) {
    auto* button = dialog.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << "no button " << name;
    button->click();
  };
}

DialogDriver::Action DialogDriver::Escape() {
  return [](QWidget& dialog) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(&dialog, &press);
  };
}

DialogDriver::Action DialogDriver::CloseWindow() {
  return [](QWidget& dialog) { dialog.close(); };
}

void DialogDriver::Poll() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (!dialog || !dialog->isVisible() || dialog->property(kDriven).toBool()) return;
  // The progress window and "host-modal" are passed over without a record and without using up an
  // action.
  if (dialog->objectName() == QString::fromUtf8("frmMensajeActualizaciónBase")) return;
  if (dialog->objectName() == "host-modal") return;
  dialog->setProperty(kDriven, true);
  seen_.push_back(Describe(*dialog));
  if (actions_.empty()) {
    ADD_FAILURE() << "unexpected dialog: " << seen_.back().text.toStdString();
    if (auto* modal = qobject_cast<QDialog*>(dialog)) modal->reject();
    return;
  }
  // Taken off the queue before it runs, so the function being called does not live in actions_,
  // which may change meanwhile.
  Action action = std::move(actions_.front());
  actions_.pop_front();
  action(*dialog);
}

}  // namespace dbupdate::qt::testing
