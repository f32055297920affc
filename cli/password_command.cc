// `dbupdate password [--clear] DATABASE`: sets or clears a database's
// password lock. The current password comes from DBUPDATE_PASSWORD, the new
// one from DBUPDATE_NEW_PASSWORD, or each is asked at the terminal without
// echo; neither is ever taken from the command line or printed.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "cli/commands.h"
#include "cli/echo_off.h"
#include "cli/signals.h"
#include "cli/subcommand.h"
#include "cli/terminal.h"
#include "dao/storage/file_descriptor.h"
#include "dao/storage/file_open.h"
#include "dao/storage/password_lock.h"
#include "messages/catalogue.h"

namespace dbupdate::cli {

namespace {

constexpr const char* kUsage = "usage: dbupdate password [--clear] DATABASE\n";

// A signal while a prompt waits: the prompt returns and the command ends.
struct Interrupted {};

// The controlling terminal, closed on every way out; asks with echo off.
class ControllingTerminal {
 public:
  ControllingTerminal() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC)) {}
  bool available() const { return fd_.valid(); }

  dao::Secret Ask(const char* prompt) const {
    (void)!::write(fd_.get(), prompt, ::strlen(prompt));
    char line[1024];
    std::size_t length = 0;
    {
      const EchoOff quiet(fd_.get());
      char c = 0;
      while (length < sizeof line && WaitForInput(fd_.get()) && ::read(fd_.get(), &c, 1) == 1 &&
             c != '\n') {
        line[length++] = c;
      }
    }
    (void)!::write(fd_.get(), "\n", 1);
    dao::Secret secret(std::string_view(line, length));
    ::explicit_bzero(line, sizeof line);
    if (StopSignal() != 0) throw Interrupted{};
    return secret;
  }

 private:
  dao::FileDescriptor fd_;
};

std::optional<dao::Secret> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return dao::Secret(value);
}

// Opens the database with the current password: the environment's, or
// none and then, if the file is locked, the one asked for.
std::unique_ptr<dao::Connection> OpenWithCurrent(const std::string& path,
                                                 const ControllingTerminal& terminal,
                                                 dao::Secret& current) {
  auto given = FromEnvironment("DBUPDATE_PASSWORD");
  if (given) current = std::move(*given);
  try {
    return dao::OpenDatabaseFile(path, true, false, current);
  } catch (const Error& error) {
    if (error.number() != dao::kInvalidPassword || given || !terminal.available()) throw;
  }
  current = terminal.Ask("Current password: ");
  return dao::OpenDatabaseFile(path, true, false, current);
}

// The new password, or none after saying why on standard error.
std::optional<dao::Secret> NewPassword(const ControllingTerminal& terminal) {
  std::optional<dao::Secret> chosen = FromEnvironment("DBUPDATE_NEW_PASSWORD");
  if (!chosen && !terminal.available()) {
    std::fputs("dbupdate: no new password: set DBUPDATE_NEW_PASSWORD or run at a terminal\n",
               stderr);
    return std::nullopt;
  }
  if (!chosen) {
    chosen = terminal.Ask("New password: ");
    if (terminal.Ask("Repeat the new password: ").view() != chosen->view()) {
      std::fputs("dbupdate: the two passwords differ; nothing changed\n", stderr);
      return std::nullopt;
    }
  }
  if (chosen->empty()) {
    std::fputs("dbupdate: the new password is empty; use --clear to remove the lock\n", stderr);
    return std::nullopt;
  }
  return chosen;
}

}  // namespace

int PasswordCommand(const Arguments& arguments) {
  const auto parsed = ParseFlagAndPath(arguments, {"--clear"}, kUsage);
  if (!parsed) return 2;
  const bool clear = !parsed->flag.empty();
  // Its messages are in English, as its prompts are.
  SetLanguageBase(kEnglishBase);
  const ControllingTerminal terminal;
  // The echo comes back and the command says why it ended, as a run does.
  const StopOnSignals stop_on_signals;
  try {
    dao::Secret current;
    auto connection = OpenWithCurrent(parsed->path, terminal, current);
    dao::Secret replacement;
    if (!clear) {
      auto chosen = NewPassword(terminal);
      if (!chosen) return 2;
      replacement = std::move(*chosen);
    }
    dao::PasswordLock(*connection).Change(current, replacement);
    std::fputs(clear ? "Password lock cleared.\n" : "Password lock set.\n", stdout);
    return 0;
  } catch (const Error& error) {
    return ReportError(error);
  } catch (const Interrupted&) {
    ReportError(SignalStopError());
    return 128 + StopSignal();
  }
}

}  // namespace dbupdate::cli
