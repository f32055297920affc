// HeadlessHost: a ready Host for programs without a user interface. It
// answers as the dbupdate command does when no one is at a terminal: a
// Yes/No/Cancel box is answered Cancel, any other box OK, the keep-or-discard
// question with the answer set here (Keep unless told otherwise). It draws
// nothing, keeps no settings and opens no address.
//
// Listeners, each optional, let the program watch and steer a run: the
// progress listener sees every progress line and may cancel the run by
// returning false; the message-box and keep-or-discard listeners see each
// question and give its answer. They are called on the thread that runs
// Update; an exception a listener throws ends the run as its error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dbupdate/host.h"

namespace dbupdate {

class HeadlessHost : public Host {
 public:
  // Called with each new progress line; false asks the run to end at this
  // step with kErrUserInterrupt.
  using ProgressListener = std::function<bool(std::string_view text)>;
  // Called for each message box; returns the button pressed (a
  // MessageBoxResult), for instance AnswerWithoutUser(style).
  using MessageBoxListener = std::function<int32_t(std::string_view text, int32_t style)>;
  using KeepOrDiscardListener = std::function<KeepOrDiscardAnswer(const KeepOrDiscardTexts&)>;

  explicit HeadlessHost(KeepOrDiscardAnswer on_incomplete = KeepOrDiscardAnswer::kKeep);
  ~HeadlessHost() override;
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // The answer to the keep-or-discard question when no listener gives one.
  void SetOnIncomplete(KeepOrDiscardAnswer answer) { on_incomplete_ = answer; }
  void SetProgressListener(ProgressListener listener) { progress_ = std::move(listener); }
  void SetMessageBoxListener(MessageBoxListener listener) { box_ = std::move(listener); }
  void SetKeepOrDiscardListener(KeepOrDiscardListener listener) { keep_ = std::move(listener); }

  // The command's answer without a terminal: Cancel for a Yes/No/Cancel box,
  // OK for any other.
  static int32_t AnswerWithoutUser(int32_t style);

  // The message of the last box shown, "" before the first.
  const std::string& LastMessage() const { return last_message_; }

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
  // True once the progress listener returned false for the current window.
  bool CancelRequested() override;
  std::optional<std::string> ReadSetting(std::string_view app, std::string_view section,
                                         std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;
  void OpenUrl(std::string_view url) override;

 private:
  class Window;

  KeepOrDiscardAnswer on_incomplete_;
  ProgressListener progress_;
  MessageBoxListener box_;
  KeepOrDiscardListener keep_;
  std::unique_ptr<Window> window_;
  std::string last_message_;
  int32_t pointer_ = kPointerDefault;
};

}  // namespace dbupdate
