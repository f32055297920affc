// QtHost: what the core asks of its host, over Qt. The progress window and
// the keep-or-discard question are this front end's dialogs, message boxes
// are QMessageBoxes, the hourglass is Qt's override cursor, the host's
// events go through QCoreApplication::processEvents, per-user settings
// through QSettings (an INI file under the user's config folder) and web
// addresses through QDesktopServices. Windows stand over the owner's window
// when one is given. Needs a QApplication; lives on its thread.
//
// Between two steps of a run, inside one long database statement, KeepAlive
// turns the progress icon on its own clock and lets Qt repaint, with user
// input held back until the run's next step, so no code of the program runs
// in the middle of a statement that the run's own points would not let in.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "dbupdate/host.h"
#include "qt/progress_window.h"

namespace dbupdate::qt {

class QtHost : public Host {
 public:
  explicit QtHost(QWidget* owner = nullptr) : owner_(owner) {}
  ~QtHost() override;
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  ProgressWindow& ProgressWindowInstance() override;
  bool HasProgressWindow() const override { return window_ != nullptr; }
  void ShowProgressWindow() override;
  bool HostShowsModalWindow() const override;
  void ShowProgressWindowModal(const std::function<void()>& run) override;
  void UnloadProgressWindow() override;
  int32_t MessageBox(std::string_view text, int32_t style) override;
  KeepOrDiscardAnswer AskKeepOrDiscard(const KeepOrDiscardTexts& texts) override;
  // 11 while the override cursor is Qt's wait cursor, else 0.
  int32_t MousePointer() const override;
  // 11 shows the wait cursor, anything else the pointer the program had
  // before; the program's own override cursors are left as they are.
  void SetMousePointer(int32_t pointer) override;
  void ProcessEvents() override;
  void KeepAlive() override;
  std::optional<std::string> ReadSetting(std::string_view app, std::string_view section,
                                         std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;
  // Opens http and https addresses only: nothing else is a web address, and
  // another scheme could start a program.
  void OpenUrl(std::string_view url) override;
  void ShowAboutBox() override;
  bool ShowIntroduction() override;

  // The progress window now; null when there is none.
  MensajeActualizacionBase* progress_window() const { return window_.get(); }
  // Called with every progress window just after it is made.
  void SetProgressWindowObserver(std::function<void(MensajeActualizacionBase&)> observer) {
    observer_ = std::move(observer);
  }
  // KeepAlive lets events through at most every events_ms and turns the
  // icon once it stood still for spin_ms (by default 40 and 150).
  void SetKeepAliveTiming(qint64 events_ms, qint64 spin_ms);

 private:
  // The window that boxes and dialogs stand over; null for none.
  QWidget* DialogParent() const;

  QPointer<QWidget> owner_;
  std::unique_ptr<MensajeActualizacionBase> window_;
  // Windows unloaded while their modal display still runs; freed after it.
  std::vector<std::unique_ptr<MensajeActualizacionBase>> retired_;
  int modal_displays_ = 0;
  std::function<void(MensajeActualizacionBase&)> observer_;
  // Override cursors this host pushed, popped again on the way back.
  int cursors_pushed_ = 0;
  QElapsedTimer since_events_;
  qint64 events_ms_ = 40;
  qint64 spin_ms_ = 150;
  bool keeping_alive_ = false;
};

}  // namespace dbupdate::qt
