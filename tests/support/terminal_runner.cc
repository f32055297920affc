/*
 * Starts the binary on a pseudo-terminal and gathers its screen output in one growing string.
 * WaitFor and Wait both read through ReadSome, which adds to that string, so nothing shown is lost
 * between calls. The destructor ends a command that was not waited for, so no process outlives its
 * object.
 */
#include "tests/support/terminal_runner.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace dbupdate::testing {

TerminalCommand::TerminalCommand(const std::vector<std::string>& arguments,
                                 const Environment& environment) {
  const char* binary = std::getenv("DBUPDATE_BINARY");
  if (binary == nullptr) throw std::runtime_error("DBUPDATE_BINARY is not set");
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv_pointers;
  // The pointers refer into argv, which must not change from here on; execve needs the null at the
  // end.
  for (std::string& text : argv) argv_pointers.push_back(text.data());
  argv_pointers.push_back(nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // Values inherited from the test's own environment are removed first, so the command sees
    // these names only when the test passes them.
    for (const char* name : {"DBUPDATE_REF_PASSWORD", "DBUPDATE_TARGET_PASSWORD",
                             "DBUPDATE_PASSWORD", "DBUPDATE_NEW_PASSWORD", "NO_COLOR"}) {
      unsetenv(name);
    }
    setenv("TERM", "xterm", 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execve(argv_pointers[0], argv_pointers.data(), environ);
    _exit(127);
  }
}

TerminalCommand::~TerminalCommand() {
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (master_ >= 0) close(master_);
}

bool TerminalCommand::ReadSome(std::chrono::milliseconds wait) {
  pollfd ready{master_, POLLIN, 0};
  // A timeout counts as true, meaning "not at the end yet", so callers must loop and look at
  // shown_ themselves.
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  // The end of the command shows as EIO once no one holds the terminal.
  if (got <= 0) return got < 0 && errno == EINTR;
  shown_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool TerminalCommand::WaitFor(const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // Searches all that was shown since the start, so a text that already appeared earlier matches
  // at once.
  while (shown_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!ReadSome(std::chrono::milliseconds(100))) return shown_.find(text) != std::string::npos;
  }
  return true;
}

void TerminalCommand::Type(const std::string& keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("typing at the terminal failed");
  }
}

CommandResult TerminalCommand::Wait() {
  // Drains the terminal before waitpid, as a command with much output would block on a full
  // terminal and never exit.
  while (!ended_ && ReadSome(std::chrono::milliseconds(100))) {
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  CommandResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = shown_;
  return result;
}

}  // namespace dbupdate::testing
