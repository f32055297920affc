// The command's Host: at a terminal the progress window is one status line
// on standard error and questions are asked there; elsewhere progress goes
// out as plain lines and questions get their non-interactive answers (a
// yes/no/cancel box: Cancel; keep or discard: --on-incomplete, else Keep).
// An --on-incomplete given answers keep or discard at a terminal too.
// A window moved off screen (--hide) shows nothing. Keeps no settings.
// While one long statement runs, KeepAlive turns the icon on a timer.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/status_line.h"
#include "cli/terminal.h"
#include "cli/texts.h"
#include "dbupdate/host.h"

namespace dbupdate::cli {

class TerminalHost;

class TerminalProgressWindow : public ProgressWindow {
 public:
  explicit TerminalProgressWindow(TerminalHost& host) : host_(host) {}

  void SetTitle(std::string_view title) override;
  std::string Text() const override { return state_.text; }
  void SetText(std::string_view text) override;
  void SetIconFrame(int frame) override;
  void SetBarVisible(bool visible) override;
  void SetBarMaximum(int32_t maximum) override;
  // Throws Error 380 outside 0..maximum, as a real bar does.
  void SetBarValue(int32_t value) override;
  void BringToFront() override {}
  void MoveOffScreen() override;

  const StatusState& state() const { return state_; }
  bool off_screen() const { return off_screen_; }

 private:
  TerminalHost& host_;
  StatusState state_;
  bool off_screen_ = false;
};

class TerminalHost : public Host {
 public:
  // What the host reads the time from; tests hand in their own clock.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  TerminalHost(Terminal terminal, Language language,
               std::optional<KeepOrDiscardAnswer> on_incomplete,
               Clock clock = std::chrono::steady_clock::now);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // The language of the host's own texts (the answer letters of a question).
  void SetLanguage(Language language) { language_ = language; }

  ProgressWindow& ProgressWindowInstance() override;
  bool HasProgressWindow() const override { return window_ != nullptr; }
  void ShowProgressWindow() override;
  bool HostShowsModalWindow() const override { return false; }
  void ShowProgressWindowModal(const std::function<void()>& run) override;
  void UnloadProgressWindow() override;
  int32_t MessageBox(std::string_view text, int32_t style) override;
  KeepOrDiscardAnswer AskKeepOrDiscard(const KeepOrDiscardTexts& texts) override;
  int32_t MousePointer() const override { return pointer_; }
  void SetMousePointer(int32_t pointer) override { pointer_ = pointer; }
  void ProcessEvents() override {}
  // At a terminal, turns the icon one frame when it stood still long enough.
  void KeepAlive() override;
  std::optional<std::string> ReadSetting(std::string_view app, std::string_view section,
                                         std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;
  void OpenUrl(std::string_view url) override;

  // What the window calls when its title, its text, the bar's position or
  // anything else changed.
  enum class Change { kTitle, kText, kBarValue, kIcon, kOther };
  void WindowChanged(Change change);

 private:
  bool Displaying() const;
  void Redraw();
  // Takes the status line off the screen before other output.
  void ClearLine();
  // Writes a message, with the status line out of its way.
  void Say(const std::string& text);

  Terminal terminal_;
  Language language_;
  std::optional<KeepOrDiscardAnswer> on_incomplete_;
  std::unique_ptr<TerminalProgressWindow> window_;
  bool shown_ = false;
  std::string drawn_line_;
  Clock clock_;
  // When the status line was last drawn, and when the icon last turned.
  std::chrono::steady_clock::time_point last_redraw_;
  std::chrono::steady_clock::time_point last_turn_;
  int32_t pointer_ = kPointerDefault;
};

}  // namespace dbupdate::cli
