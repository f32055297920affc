/*
 * Stands in for the user interface during a test: calls from the code under test become lines in
 * one list, and questions take their answers from queues filled beforehand. The window writes into
 * the same list through its reference to the host, so the order between window and host calls is
 * kept. A text shown in the window can also set off test actions or make the host report a cancel.
 * Settings live in a map in memory, so nothing is stored outside the test.
 */
#include "tests/support/scripted_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::testing {

void ScriptedProgressWindow::SetTitle(std::string_view title) {
  title_ = title;
  host_.Record("title:" + title_);
}

void ScriptedProgressWindow::SetText(std::string_view text) {
  text_ = text;
  host_.Record("text:" + text_);
  // Comes last, so an action started here already finds the new text in the window and in the
  // recorded calls.
  host_.TextShown(text_);
}

void ScriptedProgressWindow::SetIconFrame(int frame) {
  icon_frame_ = frame;
  host_.Record("icon:" + std::to_string(frame));
}

void ScriptedProgressWindow::SetBarVisible(bool visible) {
  bar_visible_ = visible;
  host_.Record(visible ? "bar:show" : "bar:hide");
}

void ScriptedProgressWindow::SetBarMaximum(int32_t maximum) {
  bar_maximum_ = maximum;
  host_.Record("bar:max " + std::to_string(maximum));
}

void ScriptedProgressWindow::SetBarValue(int32_t value) {
  // The check comes before the change, so a refused value leaves the bar as it was and records
  // nothing. With the starting maximum of 100, both 0 and 100 are accepted and 101 throws.
  if (value < 0 || value > bar_maximum_) {
    throw Error(kErrInvalidPropertyValue, "Invalid property value: bar position " +
                                              std::to_string(value) + " outside 0.." +
                                              std::to_string(bar_maximum_));
  }
  bar_value_ = value;
  host_.Record("bar:value " + std::to_string(value));
}

void ScriptedProgressWindow::BringToFront() { host_.Record("front"); }

void ScriptedProgressWindow::MoveOffScreen() { host_.Record("offscreen"); }

ScriptedHost::~ScriptedHost() {
  if (!box_answers_.empty()) {
    // ADD_FAILURE marks the test as failed without throwing, which a destructor must not do.
    ADD_FAILURE() << box_answers_.size() << " scripted message box answer(s) never asked for";
  }
  if (!keep_answers_.empty()) {
    ADD_FAILURE() << keep_answers_.size() << " scripted keep-or-discard answer(s) never asked for";
  }
}

void ScriptedHost::PresetSetting(const std::string& app, const std::string& section,
                                 const std::string& key, const std::string& value) {
  // Goes into the same map as WriteSetting but records no call, so the list shows only what the
  // code under test did.
  settings_[SettingName(app, section, key)] = value;
}

std::vector<std::string> ScriptedHost::TakeCalls() {
  std::vector<std::string> taken;
  // The swap leaves calls_ empty, so the next look at the list starts with the calls made after
  // this one.
  taken.swap(calls_);
  return taken;
}

std::vector<std::string> ScriptedHost::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> matching;
  for (const auto& call : calls_) {
    if (call.starts_with(prefix)) matching.push_back(call);
  }
  return matching;
}

ProgressWindow& ScriptedHost::ProgressWindowInstance() {
  // The window is made on first use and again after an unload; a new one starts with empty texts
  // and the bar hidden at 0..100.
  if (!window_) {
    window_ = std::make_unique<ScriptedProgressWindow>(*this);
    Record("window:new");
  }
  return *window_;
}

void ScriptedHost::ShowProgressWindow() { Record("show"); }

void ScriptedHost::ShowProgressWindowModal(const std::function<void()>& run) {
  Record("show:modal");
  // The work runs inside this call, so its calls stand between "show:modal" and "unload" in the
  // list.
  run();
  UnloadProgressWindow();
}

void ScriptedHost::UnloadProgressWindow() {
  // Ends the window's life, so a reference from ProgressWindowInstance or a pointer from window()
  // must not be used afterwards. The line is recorded even when there was no window.
  window_.reset();
  Record("unload");
}

int32_t ScriptedHost::MessageBox(std::string_view text, int32_t style) {
  Record("box:" + std::to_string(style) + ":" + std::string(text));
  if (box_answers_.empty()) {
    // The failure is noted before the throw, so the test fails even if the code under test catches
    // the exception. The question itself is already recorded by then.
    ADD_FAILURE() << "message box with no scripted answer: " << text;
    throw std::logic_error("message box with no scripted answer");
  }
  const int32_t answer = box_answers_.front();
  box_answers_.pop_front();
  return answer;
}

KeepOrDiscardAnswer ScriptedHost::AskKeepOrDiscard(const KeepOrDiscardTexts& texts) {
  Record("keep-or-discard:" + texts.message + "|" + texts.keep_caption + "|" +
         texts.discard_caption);
  if (keep_answers_.empty()) {
    ADD_FAILURE() << "keep-or-discard question with no scripted answer";
    throw std::logic_error("keep-or-discard question with no scripted answer");
  }
  const KeepOrDiscardAnswer answer = keep_answers_.front();
  keep_answers_.pop_front();
  // The answer is already off the queue but not yet returned, so the action sees the state the run
  // has while it waits for the user.
  if (asked_action_) asked_action_();
  return answer;
}

void ScriptedHost::SetMousePointer(int32_t pointer) {
  pointer_ = pointer;
  Record("pointer:" + std::to_string(pointer));
}

void ScriptedHost::ProcessEvents() { Record("events"); }

bool ScriptedHost::CancelRequested() {
  // Needs a prefix and an existing window; it turns false again as soon as the window shows
  // another text or is unloaded.
  return cancel_prefix_ && window_ && window_->Text().starts_with(*cancel_prefix_);
}

void ScriptedHost::TextShown(const std::string& text) {
  // Matching actions run in the order they were added. An action must not call WhenText, since
  // growing the list would invalidate this loop.
  for (const auto& [prefix, action] : text_actions_) {
    if (text.starts_with(prefix)) action();
  }
}

std::optional<std::string> ScriptedHost::ReadSetting(std::string_view app, std::string_view section,
                                                     std::string_view key) {
  const std::string name = SettingName(app, section, key);
  Record("setting:read:" + name);
  const auto it = settings_.find(name);
  // A setting never stored gives nullopt, which the caller can tell from one stored as an empty
  // text.
  if (it == settings_.end()) return std::nullopt;
  return it->second;
}

void ScriptedHost::WriteSetting(std::string_view app, std::string_view section,
                                std::string_view key, std::string_view value) {
  const std::string name = SettingName(app, section, key);
  Record("setting:write:" + name + "=" + std::string(value));
  settings_[name] = value;
}

void ScriptedHost::OpenUrl(std::string_view url) { Record("url:" + std::string(url)); }

bool ScriptedHost::ShowIntroduction() {
  Record("introduction");
  return introduction_ticked_;
}

std::string ScriptedHost::SettingName(std::string_view app, std::string_view section,
                                      std::string_view key) {
  return std::string(app) + "/" + std::string(section) + "/" + std::string(key);
}

}  // namespace dbupdate::testing
