/*
 * Runs the sqlite3 program as a child process, with files in a temporary folder as its input and
 * outputs. The results are read into memory before the folder goes at the end of the call.
 */
#include "tests/support/sqlite_shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::testing {

ShellResult RunShell(const std::string& path, const std::string& sql) {
  TempDir dir;
  const std::string script = dir.File("script.sql");
  const std::string out = dir.File("out");
  const std::string err = dir.File("err");
  // The unnamed stream closes at the end of this statement, so the script is fully written before
  // the child opens it.
  std::ofstream(script) << ".nullvalue NULL\n" << sql << "\n";
  // No shell between us and sqlite3: the path reaches it as one argument.
  std::string program = "sqlite3";
  std::string bail = "-bail";
  std::string file = path;
  char* argv[] = {program.data(), bail.data(), file.data(), nullptr};
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in_fd = open(script.c_str(), O_RDONLY);
    // Files take any amount of output, so the child cannot block on a full pipe while the parent
    // sits in waitpid.
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execvp(argv[0], argv);
    // Reached only when execvp fails; _exit keeps the child from running the parent's exit
    // handlers.
    _exit(127);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  ShellResult result;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.out = FileBytes(out);
  result.err = FileBytes(err);
  return result;
}

}  // namespace dbupdate::testing
