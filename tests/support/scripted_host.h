// A Host for tests: records every call in order as a readable line and
// answers message boxes and the keep-or-discard question from a script.
// A question with no scripted answer fails the test and throws; answers
// left unused when the host goes fail the test too.
//
// Recorded lines:
//   window:new          a progress window was created
//   title:T  text:T     the window's title or progress line was set
//   icon:N              the icon shows frame N
//   bar:show  bar:hide  bar:max N  bar:value N
//   front  offscreen  show  show:modal  unload
//   box:STYLE:TEXT      a message box (its answer comes from the script)
//   keep-or-discard:MESSAGE|KEEP|DISCARD
//   pointer:N           the mouse pointer was set
//   events              the host was let to process its events
//   setting:read:APP/SECTION/KEY  setting:write:APP/SECTION/KEY=VALUE
//   url:ADDRESS
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbupdate/host.h"

namespace dbupdate::testing {

class ScriptedHost;

// The progress window of a ScriptedHost: keeps its text and bar like a real
// one (the bar starts hidden with range 0..100) and records into its host.
class ScriptedProgressWindow : public ProgressWindow {
 public:
  explicit ScriptedProgressWindow(ScriptedHost& host) : host_(host) {}

  void SetTitle(std::string_view title) override;
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override;
  void SetIconFrame(int frame) override;
  void SetBarVisible(bool visible) override;
  void SetBarMaximum(int32_t maximum) override;
  // Throws Error 380 outside 0..maximum, as a real bar does.
  void SetBarValue(int32_t value) override;
  void BringToFront() override;
  void MoveOffScreen() override;

  const std::string& title() const { return title_; }
  int icon_frame() const { return icon_frame_; }
  bool bar_visible() const { return bar_visible_; }
  int32_t bar_maximum() const { return bar_maximum_; }
  int32_t bar_value() const { return bar_value_; }

 private:
  ScriptedHost& host_;
  std::string title_;
  std::string text_;
  int icon_frame_ = 0;
  bool bar_visible_ = false;
  int32_t bar_maximum_ = 100;
  int32_t bar_value_ = 0;
};

class ScriptedHost : public Host {
 public:
  ScriptedHost() = default;
  ~ScriptedHost() override;
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // The script: answers given in the order the questions come.
  void AnswerMessageBox(int32_t result) { box_answers_.push_back(result); }
  void AnswerKeepOrDiscard(KeepOrDiscardAnswer answer) { keep_answers_.push_back(answer); }
  // Makes CancelRequested answer true while the window's progress line
  // starts with prefix (not recorded: a run asks after every step).
  void CancelWhenTextStartsWith(std::string prefix) { cancel_prefix_ = std::move(prefix); }
  // Makes HostShowsModalWindow answer shows.
  void SetShowsModalWindow(bool shows) { shows_modal_ = shows; }
  // Calls action each time the progress window shows a text that starts
  // with prefix: a test's way to act at a chosen point of a run.
  void WhenText(std::string prefix, std::function<void()> action) {
    text_actions_.emplace_back(std::move(prefix), std::move(action));
  }
  // Calls action while the keep-or-discard question waits for its answer.
  void WhenAsked(std::function<void()> action) { asked_action_ = std::move(action); }
  // Presets a per-user setting.
  void PresetSetting(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& value);

  // Every call so far, in order.
  const std::vector<std::string>& calls() const { return calls_; }
  // The calls so far, forgetting them.
  std::vector<std::string> TakeCalls();
  // The recorded calls that start with prefix, in order.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  // The current progress window; null when none exists.
  ScriptedProgressWindow* window() { return window_.get(); }
  int32_t pointer() const { return pointer_; }

  void Record(std::string call) { calls_.push_back(std::move(call)); }
  // Runs the actions of WhenText for a text shown.
  void TextShown(const std::string& text);

  ProgressWindow& ProgressWindowInstance() override;
  bool HasProgressWindow() const override { return window_ != nullptr; }
  void ShowProgressWindow() override;
  bool HostShowsModalWindow() const override { return shows_modal_; }
  void ShowProgressWindowModal(const std::function<void()>& run) override;
  void UnloadProgressWindow() override;
  int32_t MessageBox(std::string_view text, int32_t style) override;
  KeepOrDiscardAnswer AskKeepOrDiscard(const KeepOrDiscardTexts& texts) override;
  int32_t MousePointer() const override { return pointer_; }
  void SetMousePointer(int32_t pointer) override;
  void ProcessEvents() override;
  bool CancelRequested() override;
  std::optional<std::string> ReadSetting(std::string_view app, std::string_view section,
                                         std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;
  void OpenUrl(std::string_view url) override;
  // Recorded as "about" and "introduction"; the introduction answers as
  // AnswerIntroduction said last (false before).
  void ShowAboutBox() override { Record("about"); }
  bool ShowIntroduction() override;
  void AnswerIntroduction(bool dont_show_again) { introduction_ticked_ = dont_show_again; }

 private:
  static std::string SettingName(std::string_view app, std::string_view section,
                                 std::string_view key);

  std::vector<std::string> calls_;
  std::deque<int32_t> box_answers_;
  std::deque<KeepOrDiscardAnswer> keep_answers_;
  std::vector<std::pair<std::string, std::function<void()>>> text_actions_;
  std::function<void()> asked_action_;
  std::unique_ptr<ScriptedProgressWindow> window_;
  std::map<std::string, std::string> settings_;
  std::optional<std::string> cancel_prefix_;
  bool shows_modal_ = false;
  bool introduction_ticked_ = false;
  int32_t pointer_ = kPointerDefault;
};

}  // namespace dbupdate::testing
