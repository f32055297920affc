/*
 * Gives a long-running job its user interface through Qt: a progress window, message boxes, the
 * pointer, settings and web links. The progress window is made on first use and may be shown
 * modally, in which case the job runs inside its event loop. An unload during that display moves
 * the window to retired_, where it lives until the outermost display has returned. KeepAlive lets
 * the window repaint during the work without taking user input.
 */
#include "qt/qt_host.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

#include "qt/about_dialog.h"
#include "qt/first_message_dialog.h"
#include "qt/keep_or_discard_dialog.h"
#include "qt/message_box.h"

namespace dbupdate::qt {
namespace {

// The settings file of an application: Quorvel/DBUpdate.conf in the
// user's config folder.
constexpr const char* kSettingsFile = "DBUpdate";

// A string_view needn't end in a zero, so the length is passed along.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool WaitCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

// Resets a flag however the scope ends.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

QtHost::~QtHost() {
  // Pops just the cursors this object pushed; others on the shared stack stay.
  while (cursors_pushed_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --cursors_pushed_;
  }
}

ProgressWindow& QtHost::ProgressWindowInstance() {
  if (!window_) {
    QWidget* parent = owner_ ? owner_->window() : nullptr;
    window_ = std::make_unique<MensajeActualizacionBase>(parent);
    if (observer_) observer_(*window_);
  }
  return *window_;
}

void QtHost::ShowProgressWindow() {
  ProgressWindowInstance();
  window_->setWindowModality(Qt::NonModal);
  window_->show();
}

bool QtHost::HostShowsModalWindow() const { return QApplication::activeModalWidget() != nullptr; }

void QtHost::ShowProgressWindowModal(const std::function<void()>& run) {
  ProgressWindowInstance();
  // Kept because run may unload the window, which empties window_ while exec is still going on it.
  MensajeActualizacionBase* window = window_.get();
  // Nothing may unwind through Qt's event loop; a run reports its own errors.
  window->RunOnFirstShow([run] {
    try {
      run();
    } catch (...) {
    }
  });
  window->setWindowModality(Qt::ApplicationModal);
  ++modal_displays_;
  window->exec();
  --modal_displays_;
  // If the run unloaded this window, window_ is null or holds a newer one, which must stay.
  if (window_.get() == window) window_.reset();
  if (modal_displays_ == 0) retired_.clear();
}

void QtHost::UnloadProgressWindow() {
  if (!window_) return;
  window_->hide();
  // exec is still on the stack here, so the window is told to end and kept; deleting it now would
  // pull it from under its own event loop.
  if (modal_displays_ > 0) {
    window_->done(QDialog::Rejected);
    retired_.push_back(std::move(window_));
  } else {
    window_.reset();
  }
}

QWidget* QtHost::DialogParent() const { return owner_ ? owner_->window() : nullptr; }

int32_t QtHost::MessageBox(std::string_view text, int32_t style) {
  // The summary's lines end in CR LF; a Qt label breaks at LF alone.
  return ShowMessageBox(DialogParent(), FromUtf8(text).replace("\r\n", "\n"), style);
}

KeepOrDiscardAnswer QtHost::AskKeepOrDiscard(const KeepOrDiscardTexts& texts) {
  return qt::AskKeepOrDiscard(DialogParent(), texts);
}

int32_t QtHost::MousePointer() const { return WaitCursorShown() ? kPointerHourglass : 0; }

void QtHost::SetMousePointer(int32_t pointer) {
  // Removing the host's own cursors first lets WaitCursorShown tell whether the program itself
  // shows an hourglass.
  for (; cursors_pushed_ > 0; --cursors_pushed_) QGuiApplication::restoreOverrideCursor();
  if (pointer == kPointerHourglass) {
    if (WaitCursorShown()) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++cursors_pushed_;
  } else if (WaitCursorShown()) {
    // The program's own hourglass gives way to the normal pointer.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    ++cursors_pushed_;
  }
}

void QtHost::ProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtHost::SetKeepAliveTiming(qint64 events_ms, qint64 spin_ms) {
  events_ms_ = events_ms;
  spin_ms_ = spin_ms;
}

void QtHost::KeepAlive() {
  // processEvents can run code that calls back in here; the flag turns such a nested call into a
  // no-op.
  if (keeping_alive_) return;
  // With events_ms_ at 50, a call 20 ms after the last round returns at once.
  if (since_events_.isValid() && since_events_.elapsed() < events_ms_) return;
  FlagScope scope(keeping_alive_);
  if (window_) window_->Spin(spin_ms_);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  since_events_.restart();
}

std::optional<std::string> QtHost::ReadSetting(std::string_view app, std::string_view section,
                                               std::string_view key) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, FromUtf8(app), kSettingsFile);
  settings.beginGroup(FromUtf8(section));
  const QVariant value = settings.value(FromUtf8(key));
  // nullopt means the key is absent; a stored empty text comes back as an empty string.
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void QtHost::WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                          std::string_view value) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, FromUtf8(app), kSettingsFile);
  settings.beginGroup(FromUtf8(section));
  settings.setValue(FromUtf8(key), FromUtf8(value));
}

void QtHost::OpenUrl(std::string_view url) {
  const QUrl address(FromUtf8(url), QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  // Web addresses alone are passed on; file links and other schemes are dropped without a message.
  if (!address.isValid() || (scheme != "http" && scheme != "https")) return;
  QDesktopServices::openUrl(address);
}

void QtHost::ShowAboutBox() {
  AboutDialog box(*this, DialogParent());
  box.exec();
}

bool QtHost::ShowIntroduction() { return ShowFirstMessage(DialogParent()); }

}  // namespace dbupdate::qt
