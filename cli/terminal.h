// Where the command talks to its user: the output stream of the status line
// and the questions (standard error), the input stream of the answers
// (standard input), and what each is. Tests hand in files instead.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace dbupdate::cli {

struct Terminal {
  std::FILE* out = stderr;
  std::FILE* in = stdin;
  bool out_is_terminal = false;
  bool in_is_terminal = false;
  bool colour = false;

  // Standard error and standard input as they are; colour only when
  // standard error is a terminal and NO_COLOR is unset or empty.
  static Terminal Standard();

  // Questions can be asked: both ends are terminals.
  bool Interactive() const { return out_is_terminal && in_is_terminal; }
  // Columns of the output terminal; 80 when it cannot tell.
  int Width() const;
  // One line of input without its line end; nullopt at the end of input
  // and when a stop signal came before or during the wait at a terminal.
  // With secret at a terminal the typed characters are not echoed.
  std::optional<std::string> ReadLine(bool secret) const;
  // Writes text and flushes, so that it shows before the program waits.
  void Write(const std::string& text) const;
  // The output terminal shows a typed control character (^C) where the
  // cursor stands.
  bool EchoesControlCharacters() const;
};

// Waits until the terminal fd has input; false when a stop signal came
// first, even one that came before the wait began.
bool WaitForInput(int fd);

// Whether the last text written to a terminal ended its line; true before
// any. Safe to read in a signal handler.
bool TerminalLineEnded();

// Tells the questions that a stop signal came; safe in a signal handler.
void NoteStopSignal();

}  // namespace dbupdate::cli
