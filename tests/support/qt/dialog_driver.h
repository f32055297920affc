// For the Qt tests: answers the modal dialogs that come up, as a person
// would, from a script of actions in order, and records each dialog as it
// looked when it came (kind, texts, style, button captions, pointer). The
// progress window is not one of them. A dialog with no action left fails
// the test and is closed; actions left unused at the end fail it too.
#pragma once

#include <QObject>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace dbupdate::qt::testing {

struct SeenDialog {
  // "box", "keep-or-discard", "file" or the dialog's object name.
  QString kind;
  QString title;
  QString text;
  // A box's style value, as its icon and buttons read.
  int style = -1;
  QStringList buttons;
  // The wait cursor was showing.
  bool wait_cursor = false;
  QRect geometry;
};

class DialogDriver : public QObject {
  Q_OBJECT

 public:
  using Action = std::function<void(QWidget& dialog)>;

  DialogDriver();
  ~DialogDriver() override;

  DialogDriver& Then(Action action);
  // Presses the box button of that result value (1 OK, 2 Cancel, 6 Yes, 7 No).
  static Action Press(int result);
  // Clicks the dialog's button of that object name.
  static Action Click(const char* name);
  // Closes the dialog the way Escape does.
  static Action Escape();
  // Closes the dialog as a window manager's close button does.
  static Action CloseWindow();

  const std::vector<SeenDialog>& seen() const { return seen_; }

 private:
  void Poll();

  QTimer timer_;
  std::deque<Action> actions_;
  std::vector<SeenDialog> seen_;
};

// The style value of a message box as it shows: its icon plus its buttons.
int StyleOf(const QMessageBox& box);

}  // namespace dbupdate::qt::testing
