/*
 * Answers a run's questions without a user. Boxes and the keep-or-discard question go to a
 * listener if one is set, else to a fixed answer. Progress texts pass through a Window made on
 * first use, and a listener that returns false marks that window as cancelled, which
 * CancelRequested then reports. Unloading the window drops the mark with it.
 */
#include "dbupdate/headless_host.h"

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate {
namespace {

constexpr int32_t kButtonsMask = 7;

}  // namespace

// Keeps what a real window would show; hands each new line to the listener.
class HeadlessHost::Window : public ProgressWindow {
 public:
  explicit Window(const ProgressListener& listener) : listener_(listener) {}

  void SetTitle(std::string_view) override {}
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override {
    text_ = text;
    // The mark is never taken back, so a later line the listener accepts does not undo a refusal.
    if (listener_ && !listener_(text_)) cancel_requested_ = true;
  }
  void SetIconFrame(int) override {}
  void SetBarVisible(bool) override {}
  void SetBarMaximum(int32_t maximum) override {
    maximum_ = maximum;
    // Keeps the position within a range that shrinks: 80 of 100 becomes 50 when the maximum drops
    // to 50.
    if (value_ > maximum) value_ = maximum;
  }
  // A real bar refuses a value outside its range.
  void SetBarValue(int32_t value) override {
    if (value < 0 || value > maximum_) {
      throw Error(kErrInvalidPropertyValue, GetMessage(kMsgInvalidPropertyValue));
    }
    value_ = value;
  }
  void BringToFront() override {}
  void MoveOffScreen() override {}

  bool cancel_requested() const { return cancel_requested_; }

 private:
  // A reference, not a copy: the listener object must outlive the window.
  const ProgressListener& listener_;
  std::string text_;
  int32_t maximum_ = 100;
  int32_t value_ = 0;
  bool cancel_requested_ = false;
};

HeadlessHost::HeadlessHost(KeepOrDiscardAnswer on_incomplete) : on_incomplete_(on_incomplete) {}

// Defined here because destroying window_ needs the complete Window class.
HeadlessHost::~HeadlessHost() = default;

int32_t HeadlessHost::AnswerWithoutUser(int32_t style) {
  // Only the low three bits choose the buttons, so an added icon flag does not change the answer.
  return (style & kButtonsMask) == kMbYesNoCancel ? kMbResultCancel : kMbResultOk;
}

ProgressWindow& HeadlessHost::ProgressWindowInstance() {
  if (!window_) window_ = std::make_unique<Window>(progress_);
  return *window_;
}

void HeadlessHost::ShowProgressWindow() { ProgressWindowInstance(); }

// Modal means that run is finished, on the caller's thread, before this returns.
void HeadlessHost::ShowProgressWindowModal(const std::function<void()>& run) {
  ShowProgressWindow();
  run();
  UnloadProgressWindow();
}

void HeadlessHost::UnloadProgressWindow() { window_.reset(); }

int32_t HeadlessHost::MessageBox(std::string_view text, int32_t style) {
  last_message_ = text;
  return box_ ? box_(text, style) : AnswerWithoutUser(style);
}

KeepOrDiscardAnswer HeadlessHost::AskKeepOrDiscard(const KeepOrDiscardTexts& texts) {
  last_message_ = texts.message;
  return keep_ ? keep_(texts) : on_incomplete_;
}

bool HeadlessHost::CancelRequested() { return window_ && window_->cancel_requested(); }

std::optional<std::string> HeadlessHost::ReadSetting(std::string_view, std::string_view,
                                                     std::string_view) {
  return std::nullopt;
}

void HeadlessHost::WriteSetting(std::string_view, std::string_view, std::string_view,
                                std::string_view) {}

void HeadlessHost::OpenUrl(std::string_view) {}

}  // namespace dbupdate
