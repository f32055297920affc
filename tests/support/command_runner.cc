/*
 * Starts the command with fork and execve and collects its output through files, which can be read
 * while it runs and never block it as a full pipe would. A child can be reaped only once, so
 * Running and Wait share ended_, which says that wait_status_ is final. The destructor kills and
 * reaps a command that has not ended, before its folder goes.
 */
#include "tests/support/command_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/run_fixture.h"

// POSIX leaves this declaration to the program; it must stay outside the namespaces to name the C
// library's variable.
extern char** environ;

namespace dbupdate::testing {
namespace {

// The equals sign makes each prefix match a whole name, so a longer name that merely starts the
// same is kept.
const char* const kCleared[] = {"DBUPDATE_REF_PASSWORD=", "DBUPDATE_TARGET_PASSWORD=",
                                "DBUPDATE_PASSWORD=", "DBUPDATE_NEW_PASSWORD=", "NO_COLOR="};

std::string Binary() {
  const char* binary = std::getenv("DBUPDATE_BINARY");
  if (binary == nullptr) throw std::runtime_error("DBUPDATE_BINARY is not set");
  return binary;
}

std::vector<std::string> EnvironmentFor(const Environment& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool cleared = false;
    for (const char* prefix : kCleared) cleared |= std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
    if (!cleared) result.emplace_back(*entry);
  }
  // Added after the filter, so a test can still set one of the cleared variables.
  for (const auto& [name, value] : extra) result.push_back(name + "=" + value);
  return result;
}

// The pointers borrow the strings' own buffers: texts must outlive them unchanged. execve needs
// the closing null to find the end.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

RunningCommand::RunningCommand(const std::vector<std::string>& arguments,
                               const Environment& environment) {
  std::vector<std::string> argv = {Binary()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = EnvironmentFor(environment);
  std::vector<char*> argv_pointers = Pointers(argv);
  std::vector<char*> envp_pointers = Pointers(envp);
  const std::string out = dir_.File("out");
  const std::string err = dir_.File("err");
  // The strings and pointer arrays are built before the fork, leaving the child only system calls
  // to make; allocating there could hang if another thread held the heap's lock.
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();  // no controlling terminal: nothing can be asked at /dev/tty
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execve(argv_pointers[0], argv_pointers.data(), envp_pointers.data());
    // Reached only when execve fails. 127 is the shell's status for a command not found, and _exit
    // skips the exit handlers and buffered output copied from the test process.
    _exit(127);
  }
}

RunningCommand::~RunningCommand() {
  if (!ended_) {
    Kill();
    Wait();
  }
}

std::string RunningCommand::ErrorSoFar() const { return FileBytes(dir_.File("err")); }

bool RunningCommand::Running() {
  if (ended_) return false;
  // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, which also
  // reaps it.
  ended_ = waitpid(pid_, &wait_status_, WNOHANG) == pid_;
  return !ended_;
}

void RunningCommand::Kill() { ::kill(pid_, SIGKILL); }

void RunningCommand::Signal(int signal_number) { ::kill(pid_, signal_number); }

CommandResult RunningCommand::Wait() {
  if (!ended_) {
    waitpid(pid_, &wait_status_, 0);
    ended_ = true;
  }
  CommandResult result;
  result.status = WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : -1;
  result.out = FileBytes(dir_.File("out"));
  result.err = FileBytes(dir_.File("err"));
  return result;
}

CommandResult RunCommand(const std::vector<std::string>& arguments,
                         const Environment& environment) {
  // The temporary and its folder last until the end of this statement, after Wait has read both
  // files into the result.
  return RunningCommand(arguments, environment).Wait();
}

}  // namespace dbupdate::testing
