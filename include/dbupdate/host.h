// What the core asks of the program that hosts it: windows, questions, the
// pointer, event processing and settings. The CLI, the Qt widget and the
// tests' scripted host implement it; the core never draws anything itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate {

// Message box style values and results, as the boxes of a run use them.
enum MessageBoxStyle : int32_t {
  kMbOkOnly = 0,
  kMbYesNoCancel = 3,
  kMbExclamation = 48,
  kMbInformation = 64,
};

enum MessageBoxResult : int32_t {
  kMbResultOk = 1,
  kMbResultCancel = 2,
  kMbResultYes = 6,
  kMbResultNo = 7,
};

// Mouse pointer values the run sets.
enum MousePointer : int32_t {
  kPointerDefault = 0,
  kPointerHourglass = 11,
};

// The small window that shows a run's title, progress line, turning icon and
// bar. Created by the host on first use; lives until Host::UnloadProgressWindow.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void SetTitle(std::string_view title) = 0;
  virtual std::string Text() const = 0;
  virtual void SetText(std::string_view text) = 0;
  // frame is 1, 2 or 3.
  virtual void SetIconFrame(int frame) = 0;
  virtual void SetBarVisible(bool visible) = 0;
  virtual void SetBarMaximum(int32_t maximum) = 0;
  // Throws Error when value lies outside 0..maximum, as a real bar refuses it.
  virtual void SetBarValue(int32_t value) = 0;
  virtual void BringToFront() = 0;
  // Places the window beyond the left edge of the screen (hidden runs).
  virtual void MoveOffScreen() = 0;

  // Advances the turning icon one frame. Frames cycle 1, 2, 3, 1, ... counted
  // from this window's creation, so a new window starts again at frame 1.
  void CambiarIcono() {
    ++frame_counter_;
    SetIconFrame(frame_counter_);
    if (frame_counter_ == 3) frame_counter_ = 0;
  }

 private:
  int frame_counter_ = 0;
};

// The keep-or-discard question at the end of an incomplete run.
struct KeepOrDiscardTexts {
  std::string message;
  std::string keep_caption;
  std::string discard_caption;
};

enum class KeepOrDiscardAnswer { kKeep, kDiscard, kClosed };

class Host {
 public:
  virtual ~Host() = default;

  // The progress window of this thread, created on first call.
  virtual ProgressWindow& ProgressWindowInstance() = 0;
  // True when a progress window exists now.
  virtual bool HasProgressWindow() const = 0;
  // Shows the window without blocking.
  virtual void ShowProgressWindow() = 0;
  // True while the host displays an application-modal window of its own; a
  // run then goes through the modal path.
  virtual bool HostShowsModalWindow() const = 0;
  // Shows the window modally; calls run once when it is first shown and
  // closes the window when run returns.
  virtual void ShowProgressWindowModal(const std::function<void()>& run) = 0;
  virtual void UnloadProgressWindow() = 0;

  // A message box with no title of its own; returns the button pressed.
  virtual int32_t MessageBox(std::string_view text, int32_t style) = 0;

  // Asks keep or discard; blocks until answered or closed.
  virtual KeepOrDiscardAnswer AskKeepOrDiscard(const KeepOrDiscardTexts& texts) = 0;

  virtual int32_t MousePointer() const = 0;
  virtual void SetMousePointer(int32_t pointer) = 0;

  // Lets the host process its pending events.
  virtual void ProcessEvents() = 0;
  // Called now and then from inside one long database statement of a run,
  // which is no point where the run lets the host's own code in: the host
  // may keep its windows drawn and its turning icon moving, nothing more.
  // Hosts without a display have nothing to do.
  virtual void KeepAlive() {}

  // Asked after every progress step of a run: true ends the run at that step
  // as an error does (kErrUserInterrupt), its changes undone. A host that
  // offers its user a Cancel button answers here; the default never cancels.
  virtual bool CancelRequested() { return false; }

  // Per-user settings: application, section, key.
  virtual std::optional<std::string> ReadSetting(std::string_view app, std::string_view section,
                                                 std::string_view key) = 0;
  virtual void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                            std::string_view value) = 0;

  // Opens a web address in the user's browser.
  virtual void OpenUrl(std::string_view url) = 0;

  // The design-time windows. The About box, modal; hosts without a display
  // show nothing.
  virtual void ShowAboutBox() {}
  // The introduction dialog, modal; true when its "don't show again" box
  // was ticked as it closed, however it closed. Hosts without a display
  // show nothing and answer false.
  virtual bool ShowIntroduction() { return false; }
};

}  // namespace dbupdate
