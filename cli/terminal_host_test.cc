/*
 * Runs a TerminalHost against a temporary file and scripted input and compares what it wrote byte
 * for byte, control sequences included. The tests choose whether output and input count as
 * terminals, which decides between a redrawn status line and plain lines, and between asking and
 * giving a default answer. The fake terminal, and the hand-moved clock where there is one, are
 * declared before the host so that they outlive it.
 */
#include "cli/terminal_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "dbupdate/error.h"
#include "tests/support/error_from.h"

namespace dbupdate::cli {
namespace {

// A terminal over an output file and scripted input, read back as text.
class FakeTerminal {
 public:
  FakeTerminal(bool out_is_terminal, bool in_is_terminal, const std::string& input = "")
      : input_(input) {
    terminal_.out = std::tmpfile();
    // fmemopen reads from input_ itself, so that member has to outlive the stream; the destructor
    // closes it first. The extra byte is the string's terminating null, which keeps the size above
    // zero for an empty script, a size some C libraries refuse.
    terminal_.in = fmemopen(input_.data(), input_.size() + 1, "r");
    terminal_.out_is_terminal = out_is_terminal;
    terminal_.in_is_terminal = in_is_terminal;
  }
  ~FakeTerminal() {
    std::fclose(terminal_.out);
    std::fclose(terminal_.in);
  }
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  const Terminal& terminal() const { return terminal_; }
  // Reads the file from its start to the end, which leaves the position at the end: what the host
  // writes later is appended, and a second call returns the old output and the new.
  std::string Output() const {
    std::fflush(terminal_.out);
    std::rewind(terminal_.out);
    std::string text;
    for (int c = 0; (c = std::fgetc(terminal_.out)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::string input_;
  Terminal terminal_;
};

// The ampersands are not printed: "&Keep" comes out as "[k] Keep".
const KeepOrDiscardTexts kQuestion{"Not totally updated. Keep or discard?", "&Keep", "&Discard"};

TEST(TerminalHostTest, WithoutATerminalProgressIsPlainLines) {
  FakeTerminal fake(false, false);
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
  ProgressWindow& window = host.ProgressWindowInstance();
  window.SetTitle("Updating");
  window.SetText("Preparing...");
  host.ShowProgressWindow();
  window.SetText("Reading information...");
  window.SetIconFrame(1);
  window.SetBarVisible(true);
  window.SetBarValue(50);
  host.UnloadProgressWindow();
  EXPECT_EQ(fake.Output(), "Updating\nPreparing...\nReading information...\n");
}

// The sequence \r\033[K goes back to the first column and erases the line. The first two columns
// belong to the icon, blank until a frame is set. A message erases the status line, ends with a
// line feed and is followed by the status line drawn again; unloading adds a line feed, so the
// last state stays on the screen.
TEST(TerminalHostTest, AtATerminalOneStatusLineIsRedrawnInPlace) {
  FakeTerminal fake(true, false);
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
  ProgressWindow& window = host.ProgressWindowInstance();
  window.SetTitle("Updating");
  host.ShowProgressWindow();
  window.SetText("Verifying table A");
  window.SetIconFrame(1);
  host.MessageBox("Deleted tables: 1\r\nAdded tables: 2\r\n", kMbOkOnly);
  host.UnloadProgressWindow();
  EXPECT_EQ(fake.Output(),
            "\r\033[K  Updating"
            "\r\033[K  Updating - Verifying table A"
            "\r\033[K| Updating - Verifying table A"
            "\r\033[KDeleted tables: 1\nAdded tables: 2\n"
            "\r\033[K| Updating - Verifying table A"
            "\n");
}

TEST(TerminalHostTest, AWindowMovedOffScreenShowsNothing) {
  for (bool at_terminal : {false, true}) {
    FakeTerminal fake(at_terminal, false);
    TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
    ProgressWindow& window = host.ProgressWindowInstance();
    window.MoveOffScreen();
    window.SetTitle("Updating");
    host.ShowProgressWindow();
    window.SetText("Verifying table A");
    host.UnloadProgressWindow();
    EXPECT_EQ(fake.Output(), "") << at_terminal;
  }
}

// Uses the real clock, so the number of redraws varies and is only bounded on both sides. The
// window is shown before it is first asked for here; the one returned afterwards is the one on
// display.
TEST(TerminalHostTest, ARunOfBarStepsRedrawsTheLineOnlyAFewTimes) {
  FakeTerminal fake(true, false);
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
  host.ShowProgressWindow();
  ProgressWindow& window = host.ProgressWindowInstance();
  window.SetText("Copying");
  window.SetBarMaximum(100000);
  window.SetBarVisible(true);
  for (int32_t value = 1; value <= 100000; ++value) window.SetBarValue(value);
  const std::string output = fake.Output();
  std::size_t redraws = 0;
  for (std::size_t at = output.find("\r\033[K"); at != std::string::npos;
       at = output.find("\r\033[K", at + 1)) {
    ++redraws;
  }
  // A hundred thousand steps that take far less than the seconds of a
  // hundred redraws at the most the line allows.
  EXPECT_LT(redraws, 100u) << redraws;
  EXPECT_GE(redraws, 1u);
  window.SetText("Done");
  EXPECT_NE(fake.Output().rfind("Done"), std::string::npos) << "a new text is drawn at once";
}

// A clock that moves only when the test moves it.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  // Captures this, so the host sees later moves of now; the FakeClock has to stay in place and
  // outlive the host.
  TerminalHost::Clock Reader() {
    return [this] { return now; };
  }
};

TEST(TerminalHostTest, KeepAliveTurnsTheIconOnlyWhenItStoodStillLongEnough) {
  using std::chrono::milliseconds;
  // Sixteen calls cover 640 ms. After three calls 120 ms have passed, too few, and the fourth
  // makes it 160, so four turns follow the first drawing. The turn after "-" shows "|" again, not
  // the blank of the start.
  const struct {
    bool at_terminal;
    bool hidden;
    std::string expected;
  } cases[] = {
      {true, false,
       "\r\033[K  Copying"
       "\r\033[K| Copying"
       "\r\033[K/ Copying"
       "\r\033[K- Copying"
       "\r\033[K| Copying"},
      {true, true, ""},
      {false, false, "Copying\n"},
  };
  for (const auto& c : cases) {
    FakeTerminal fake(c.at_terminal, false);
    FakeClock clock;
    TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt, clock.Reader());
    ProgressWindow& window = host.ProgressWindowInstance();
    if (c.hidden) window.MoveOffScreen();
    window.SetTitle("Copying");
    host.ShowProgressWindow();
    // Steps of 40 ms: the icon turns on the fourth, eighth, ... call, when
    // 125 ms or more passed since it last turned.
    for (int call = 1; call <= 16; ++call) {
      clock.now += milliseconds(40);
      host.KeepAlive();
    }
    EXPECT_EQ(fake.Output(), c.expected) << c.at_terminal << c.hidden;
  }
}

// The run turns the icon 100 ms after the window is shown. The first KeepAlive comes at 200 ms,
// only 100 after that turn and under the 125 needed, so it draws nothing. At 230 ms the gap is 130
// and "/" follows.
TEST(TerminalHostTest, AnIconTurnedByTheRunPutsOffTheNextTurnOfKeepAlive) {
  FakeTerminal fake(true, false);
  FakeClock clock;
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt, clock.Reader());
  ProgressWindow& window = host.ProgressWindowInstance();
  host.ShowProgressWindow();
  clock.now += std::chrono::milliseconds(100);
  window.CambiarIcono();
  clock.now += std::chrono::milliseconds(100);
  host.KeepAlive();
  EXPECT_EQ(fake.Output(), "\r\033[K  \r\033[K| ") << "100 ms after the run turned it";
  clock.now += std::chrono::milliseconds(30);
  host.KeepAlive();
  EXPECT_EQ(fake.Output(), "\r\033[K  \r\033[K| \r\033[K/ ");
}

// The maximum itself is allowed. The window is never shown here: the range is kept all the same.
TEST(TerminalHostTest, TheBarRefusesAPositionOutsideItsRange) {
  FakeTerminal fake(false, false);
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
  ProgressWindow& window = host.ProgressWindowInstance();
  window.SetBarMaximum(300);
  window.SetBarValue(300);
  EXPECT_EQ(testing::ErrorNumberOf([&] { window.SetBarValue(301); }), 380);
  EXPECT_THROW(window.SetBarValue(-1), Error);
}

TEST(TerminalHostTest, KeepOrDiscardIsAskedAtATerminalUntilAnswered) {
  // The unknown "x" repeats the choices but not the question, and the blanks before "d" are
  // skipped.
  FakeTerminal fake(true, true, "x\n  d\n");
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
  EXPECT_EQ(host.AskKeepOrDiscard(kQuestion), KeepOrDiscardAnswer::kDiscard);
  EXPECT_EQ(
      fake.Output(),
      "Not totally updated. Keep or discard?\n[k] Keep, [d] Discard: [k] Keep, [d] Discard: ");
}

TEST(TerminalHostTest, AnExplicitAnswerIsTheAnswerAtATerminalToo) {
  for (const KeepOrDiscardAnswer option :
       {KeepOrDiscardAnswer::kKeep, KeepOrDiscardAnswer::kDiscard}) {
    // The script holds the opposite answer, so a host that took its answer from there would fail
    // the test.
    FakeTerminal fake(true, true, option == KeepOrDiscardAnswer::kKeep ? "d\n" : "k\n");
    TerminalHost host(fake.terminal(), Language::kEnglish, option);
    EXPECT_EQ(host.AskKeepOrDiscard(kQuestion), option);
    EXPECT_EQ(fake.Output(),
              "Not totally updated. Keep or discard?\n[k] Keep, [d] Discard: " +
                  std::string(option == KeepOrDiscardAnswer::kKeep ? "Keep" : "Discard") + "\n");
  }
}

// The end of input gives a result of its own, neither another round of asking nor Keep.
TEST(TerminalHostTest, KeepOrDiscardClosedAtTheEndOfInput) {
  FakeTerminal fake(true, true, "");
  TerminalHost host(fake.terminal(), Language::kEnglish, std::nullopt);
  EXPECT_EQ(host.AskKeepOrDiscard(kQuestion), KeepOrDiscardAnswer::kClosed);
}

TEST(TerminalHostTest, WithoutATerminalKeepOrDiscardIsAnsweredByTheOption) {
  const std::pair<std::optional<KeepOrDiscardAnswer>, KeepOrDiscardAnswer> cases[] = {
      {std::nullopt, KeepOrDiscardAnswer::kKeep},
      {KeepOrDiscardAnswer::kKeep, KeepOrDiscardAnswer::kKeep},
      {KeepOrDiscardAnswer::kDiscard, KeepOrDiscardAnswer::kDiscard},
  };
  for (const auto& [option, answer] : cases) {
    // The waiting "d" must not count: without an option the answer is Keep.
    FakeTerminal fake(false, false, "d\n");
    TerminalHost host(fake.terminal(), Language::kEnglish, option);
    EXPECT_EQ(host.AskKeepOrDiscard(kQuestion), answer);
    EXPECT_EQ(fake.Output(),
              "Not totally updated. Keep or discard?\n[k] Keep, [d] Discard: " +
                  std::string(answer == KeepOrDiscardAnswer::kKeep ? "Keep" : "Discard") + "\n");
  }
}

// At a terminal a whole word counts like its letter, an empty line cancels, and Spanish takes "s"
// for yes.
TEST(TerminalHostTest, YesNoCancelAtATerminalAndCancelWithoutOne) {
  const struct {
    bool interactive;
    Language language;
    const char* input;
    int32_t result;
  } cases[] = {
      {true, Language::kEnglish, "yes\n", kMbResultYes},
      {true, Language::kEnglish, "n\n", kMbResultNo},
      {true, Language::kEnglish, "\n", kMbResultCancel},
      {true, Language::kSpanish, "s\n", kMbResultYes},
      {false, Language::kEnglish, "y\n", kMbResultCancel},
  };
  for (const auto& c : cases) {
    FakeTerminal fake(c.interactive, c.interactive, c.input);
    TerminalHost host(fake.terminal(), c.language, std::nullopt);
    EXPECT_EQ(host.MessageBox("Delete the records?", kMbYesNoCancel | kMbExclamation), c.result)
        << c.input;
    // A box with nothing to choose needs no answer: in the interactive cases the script's only
    // line is already used up.
    EXPECT_EQ(host.MessageBox("Done", kMbInformation), kMbResultOk);
  }
}

}  // namespace
}  // namespace dbupdate::cli
