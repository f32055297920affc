/*
 * Shows a run's progress and questions on the command's terminal. Each setter of the progress
 * window changes its state and then calls WindowChanged, which redraws the single status line in
 * place or, when the output is no terminal, writes titles and texts as plain lines. drawn_line_
 * holds what stands on the screen now, and is empty when nothing does. Messages and questions
 * first erase that line through Say and draw it again afterwards. Questions that cannot be asked
 * are answered by a default, which is written out after the choices.
 */
#include "cli/terminal_host.h"

#include <cctype>
#include <chrono>
#include <utility>

#include "cli/signals.h"
#include "common/text.h"
#include "dbupdate/headless_host.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate::cli {
namespace {

// The bits of a message box style that tell which buttons it has.
constexpr int32_t kButtonsMask = 7;
// Back to the first column, then erase to the end of the line, so that a shorter line leaves
// nothing of a longer one behind.
constexpr std::string_view kClearToEnd = "\r\033[K";
constexpr int kRedrawsPerSecond = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(1000 / kRedrawsPerSecond);
// How long the icon stands still inside one statement before it turns.
constexpr auto kTurnInterval = std::chrono::milliseconds(125);

// Message texts end their lines with CR LF; a terminal wants LF alone.
std::string WithNewlines(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  if (result.empty() || result.back() != '\n') result += '\n';
  return result;
}

// A caption such as "&Keep": the text without the ampersand, and its access key.
struct Caption {
  std::string text;
  char key = 0;
};

// "Sa&ve" gives the text "Save" and the key 'v'. Without an ampersand the first character is the
// key, in lower case to match FirstLetter; an ampersand at the very end is kept as text.
Caption ReadCaption(std::string_view caption) {
  Caption result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      result.key = static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i + 1])));
      continue;
    }
    result.text += caption[i];
  }
  if (result.key == 0 && !result.text.empty()) {
    result.key = static_cast<char>(std::tolower(static_cast<unsigned char>(result.text[0])));
  }
  return result;
}

// The first character that is not white space, in lower case; 0 for a blank answer.
char FirstLetter(const std::string& answer) {
  for (char c : answer) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return 0;
}

}  // namespace

void TerminalProgressWindow::SetTitle(std::string_view title) {
  state_.title = title;
  host_.WindowChanged(TerminalHost::Change::kTitle);
}

void TerminalProgressWindow::SetText(std::string_view text) {
  state_.text = text;
  host_.WindowChanged(TerminalHost::Change::kText);
  // Comes after the window change, so that the text is already shown when the command stops there.
  PauseIfAsked(state_.text.c_str());
}

void TerminalProgressWindow::SetIconFrame(int frame) {
  state_.icon_frame = frame;
  host_.WindowChanged(TerminalHost::Change::kIcon);
}

void TerminalProgressWindow::SetBarVisible(bool visible) {
  state_.bar_visible = visible;
  host_.WindowChanged(TerminalHost::Change::kOther);
}

void TerminalProgressWindow::SetBarMaximum(int32_t maximum) {
  state_.bar_maximum = maximum;
  // Keeps the value within the new maximum: 80 of 100 becomes 50 of 50 when the maximum drops to
  // 50.
  if (state_.bar_value > maximum) state_.bar_value = maximum;
  host_.WindowChanged(TerminalHost::Change::kOther);
}

void TerminalProgressWindow::SetBarValue(int32_t value) {
  // Thrown before anything is stored, so a refused value leaves the window and the screen as they
  // were.
  if (value < 0 || value > state_.bar_maximum) {
    throw Error(kErrInvalidPropertyValue, GetMessage(kMsgInvalidPropertyValue));
  }
  state_.bar_value = value;
  host_.WindowChanged(TerminalHost::Change::kBarValue);
}

void TerminalProgressWindow::MoveOffScreen() {
  off_screen_ = true;
  // Displaying() is now false, so this call erases the drawn line instead of redrawing it.
  host_.WindowChanged(TerminalHost::Change::kOther);
}

// last_turn_ is set by calling clock_, so clock_ must be declared before it in the class. Starting
// from the present time makes the first turn in KeepAlive wait a full interval.
TerminalHost::TerminalHost(Terminal terminal, Language language,
                           std::optional<KeepOrDiscardAnswer> on_incomplete, Clock clock)
    : terminal_(terminal),
      language_(language),
      on_incomplete_(on_incomplete),
      clock_(std::move(clock)),
      last_turn_(clock_()) {}

TerminalHost::~TerminalHost() { ClearLine(); }

// Creates the window on first use. UnloadProgressWindow destroys it, so a reference obtained
// earlier must not be used after that; the next call makes a new window.
ProgressWindow& TerminalHost::ProgressWindowInstance() {
  if (!window_) window_ = std::make_unique<TerminalProgressWindow>(*this);
  return *window_;
}

bool TerminalHost::Displaying() const { return window_ && shown_ && !window_->off_screen(); }

// Changes made before this call drew nothing, so the state gathered so far is put out here.
void TerminalHost::ShowProgressWindow() {
  ProgressWindowInstance();
  shown_ = true;
  if (!Displaying()) return;
  if (terminal_.out_is_terminal) {
    Redraw();
  } else {
    WindowChanged(Change::kTitle);
    WindowChanged(Change::kText);
  }
}

void TerminalHost::ShowProgressWindowModal(const std::function<void()>& run) {
  ShowProgressWindow();
  run();
  UnloadProgressWindow();
}

void TerminalHost::UnloadProgressWindow() {
  // The last state stays on the screen as an ordinary line.
  if (!drawn_line_.empty()) terminal_.Write("\n");
  // The cursor is on a new line now; with drawn_line_ empty, a later ClearLine leaves the finished
  // line alone.
  drawn_line_.clear();
  window_.reset();
  shown_ = false;
}

void TerminalHost::WindowChanged(Change change) {
  if (!Displaying()) {
    ClearLine();
    return;
  }
  if (terminal_.out_is_terminal) {
    // The bar moves on every few rows: its position is drawn at most
    // kRedrawsPerSecond times a second; anything else at once.
    const auto now = clock_();
    // Any icon change restarts the wait, so KeepAlive steps in only when the icon has stood still
    // for kTurnInterval.
    if (change == Change::kIcon) last_turn_ = now;
    // A bar value that comes 30 ms after the last redraw is not drawn, as the interval is 50 ms.
    // It stays in the window's state and shows with the next redraw.
    if (change == Change::kBarValue && now - last_redraw_ < kRedrawInterval) return;
    last_redraw_ = now;
    Redraw();
    return;
  }
  const StatusState& state = window_->state();
  const std::string& line = change == Change::kTitle ? state.title : state.text;
  // Icon and bar changes write nothing here, though line then refers to the text.
  const bool titled = change == Change::kTitle || change == Change::kText;
  if (titled && !line.empty()) terminal_.Write(line + "\n");
}

void TerminalHost::KeepAlive() {
  if (!Displaying() || !terminal_.out_is_terminal) return;
  if (clock_() - last_turn_ < kTurnInterval) return;
  // Turning the icon redraws the line at once; kTurnInterval is longer than
  // kRedrawInterval, so the line still changes at most 20 times a second.
  window_->CambiarIcono();
}

void TerminalHost::Redraw() {
  const std::string line = RenderStatusLine(window_->state(), terminal_.Width(), terminal_.colour);
  // Spares the terminal a write when the change is not visible, for example in a part that was cut
  // off.
  if (line == drawn_line_) return;
  terminal_.Write(std::string(kClearToEnd) + line);
  drawn_line_ = line;
}

// Only Redraw fills drawn_line_, and it is called only for a terminal, so no escape sequence
// reaches a file from here.
void TerminalHost::ClearLine() {
  if (drawn_line_.empty()) return;
  terminal_.Write(std::string(kClearToEnd));
  drawn_line_.clear();
}

void TerminalHost::Say(const std::string& text) {
  ClearLine();
  terminal_.Write(WithNewlines(text));
}

int32_t TerminalHost::MessageBox(std::string_view text, int32_t style) {
  Say(std::string(text));
  // This answer stands unless the user types the letter for yes or no; other letters, a blank line
  // and a closed question all keep it.
  int32_t result = HeadlessHost::AnswerWithoutUser(style);
  if ((style & kButtonsMask) == kMbYesNoCancel) {
    const std::string choices = Text(CliText::kQuestionChoices, language_);
    const char yes = language_ == Language::kSpanish ? 's' : 'y';
    if (terminal_.Interactive()) {
      terminal_.Write(choices);
      const std::optional<std::string> answer = terminal_.ReadLine(false);
      const char letter = answer ? FirstLetter(*answer) : 0;
      if (letter == yes) result = kMbResultYes;
      if (letter == 'n') result = kMbResultNo;
    } else {
      terminal_.Write(choices + "c\n");
    }
  }
  if (Displaying() && terminal_.out_is_terminal) Redraw();
  return result;
}

KeepOrDiscardAnswer TerminalHost::AskKeepOrDiscard(const KeepOrDiscardTexts& texts) {
  const Caption keep = ReadCaption(texts.keep_caption);
  const Caption discard = ReadCaption(texts.discard_caption);
  const std::string choices =
      Concatenated({"[", std::string_view(&keep.key, 1), "] ", keep.text, ", [",
                    std::string_view(&discard.key, 1), "] ", discard.text, ": "});
  Say(texts.message);
  KeepOrDiscardAnswer answer = on_incomplete_.value_or(KeepOrDiscardAnswer::kKeep);
  // An answer given on the command line is the answer, at a terminal too.
  if (terminal_.Interactive() && !on_incomplete_) {
    // kClosed also means "not answered yet": an unknown letter asks again, while the end of input
    // or a stop signal leaves the loop with kClosed as the result.
    answer = KeepOrDiscardAnswer::kClosed;
    for (;;) {
      terminal_.Write(choices);
      const std::optional<std::string> line = terminal_.ReadLine(false);
      if (!line) break;
      const char letter = FirstLetter(*line);
      if (letter == keep.key) answer = KeepOrDiscardAnswer::kKeep;
      if (letter == discard.key) answer = KeepOrDiscardAnswer::kDiscard;
      if (answer != KeepOrDiscardAnswer::kClosed) break;
    }
  } else {
    terminal_.Write(choices + (answer == KeepOrDiscardAnswer::kDiscard ? discard.text : keep.text) +
                    "\n");
  }
  // Say erased the status line, so it is put back below the question.
  if (Displaying() && terminal_.out_is_terminal) Redraw();
  return answer;
}

// No settings are kept: WriteSetting drops its values and reading finds none.
std::optional<std::string> TerminalHost::ReadSetting(std::string_view, std::string_view,
                                                     std::string_view) {
  return std::nullopt;
}

void TerminalHost::WriteSetting(std::string_view, std::string_view, std::string_view,
                                std::string_view) {}

// The address is only shown, for the user to open.
void TerminalHost::OpenUrl(std::string_view url) {
  Say(Text(CliText::kOpenAddress, language_, url));
}

}  // namespace dbupdate::cli
