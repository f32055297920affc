#include "cli/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "cli/echo_off.h"

namespace dbupdate::cli {
namespace {

std::atomic<bool> gLineEnded{true};
std::atomic<bool> gStopSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

// The stop signals are held back up to the wait itself, which lets them in:
// one that comes between the question and the wait breaks the wait instead
// of being missed while the wait goes on for ever.
bool WaitForInput(int fd) {
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  int ready = -1;
  while (!gStopSignal.load()) {
    pollfd input{fd, POLLIN, 0};
    ready = ppoll(&input, 1, nullptr, &before);
    if (ready >= 0 || errno != EINTR) break;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ready > 0 && !gStopSignal.load();
}

bool TerminalLineEnded() { return gLineEnded.load(); }

void NoteStopSignal() { gStopSignal.store(true); }

bool Terminal::EchoesControlCharacters() const {
  termios settings{};
  if (!out_is_terminal || tcgetattr(fileno(out), &settings) != 0) return false;
  return (settings.c_lflag & ECHO) != 0 && (settings.c_lflag & ECHOCTL) != 0;
}

Terminal Terminal::Standard() {
  Terminal terminal;
  terminal.out_is_terminal = isatty(STDERR_FILENO) == 1;
  terminal.in_is_terminal = isatty(STDIN_FILENO) == 1;
  const char* no_colour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::string(term) == "dumb";
  terminal.colour =
      terminal.out_is_terminal && !dumb && (no_colour == nullptr || *no_colour == '\0');
  return terminal;
}

int Terminal::Width() const {
  winsize size{};
  if (out_is_terminal && ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

std::optional<std::string> Terminal::ReadLine(bool secret) const {
  std::optional<EchoOff> echo_off;
  if (secret && in_is_terminal) echo_off.emplace(fileno(in));
  std::string line;
  int c = 0;
  // A terminal gives a line at a time, so nothing waits in the stream's
  // buffer when a question begins.
  const bool waited = !in_is_terminal || !isatty(fileno(in)) || WaitForInput(fileno(in));
  while (waited && (c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
  if (secret && in_is_terminal) Write("\n");
  if (!waited) return std::nullopt;
  // A signal that broke the wait closes the question, whatever was typed.
  if (c == EOF && std::ferror(in)) {
    std::clearerr(in);
    return std::nullopt;
  }
  if (c == EOF && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Terminal::Write(const std::string& text) const {
  std::fputs(text.c_str(), out);
  std::fflush(out);
  if (out_is_terminal && !text.empty()) gLineEnded.store(text.back() == '\n');
}

}  // namespace dbupdate::cli
