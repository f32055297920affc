// The interrupt character typed at the terminal the command runs at (not a
// signal sent by a program): during a run, at a password prompt, with and
// without the status line, and at the prompts of `dbupdate password`. The screen is left with the
// message on a line of its own, the exit status is 130 and the target is as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_fixture.h"
#include "tests/support/terminal_runner.h"

namespace dbupdate::cli {
namespace {

// The lines a terminal shows for output: carriage returns, line feeds,
// erasing to the end of the line; other control sequences (colours) show
// nothing.
std::vector<std::string> ScreenLines(const std::string& output) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const char c = output[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\033' && i + 1 < output.size() && output[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < output.size() && !std::isalpha(static_cast<unsigned char>(output[end]))) ++end;
      if (end < output.size() && output[end] == 'K') lines.back().resize(column);
      i = end;
    } else {
      std::string& line = lines.back();
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  return lines;
}

constexpr const char* kMessage = "dbupdate: error 18: The update was interrupted: SIGINT";

TEST(TerminalInterruptTest, CtrlCLeavesTheMessageOnALineOfItsOwn) {
  struct Case {
    const char* name;
    const char* subcommand;  // "" the run
    std::vector<std::string> options;
    const char* pause_at;  // progress text the run waits at; "" none
    bool locked;           // the target asks for its password
    const char* wait_for;  // what the screen shows before the key is typed
  };
  const Case cases[] = {
      {"status line", "", {}, "Verifying table 1", false, "paused at"},
      {"no status line", "", {"--hide"}, "Verifying table 1", false, "paused at"},
      {"password prompt", "", {}, "", true, "Password of "},
      {"current password of the lock", "password", {}, "", true, "Current password: "},
      {"new password of the lock", "password", {}, "", false, "New password: "},
      {"lock cleared", "password", {"--clear"}, "", true, "Current password: "},
  };
  for (const Case& c : cases) {
    testing::RunFixture files;
    if (c.locked) testing::LockWithPassword(files.target, "secret");
    const std::string before = testing::FileBytes(files.target);
    std::vector<std::string> arguments = c.options;
    if (*c.subcommand) {
      arguments.insert(arguments.begin(), c.subcommand);
      arguments.push_back(files.target);
    } else {
      arguments.insert(arguments.end(), {files.reference, files.target});
    }
    testing::Environment environment;
    if (*c.pause_at) environment["DBUPDATE_TEST_PAUSE_AT"] = c.pause_at;
    testing::TerminalCommand command(arguments, environment);
    ASSERT_TRUE(command.WaitFor(c.wait_for)) << c.name << ":\n" << command.shown();
    command.Type("\x03");
    const testing::CommandResult result = command.Wait();
    EXPECT_EQ(result.status, 130) << c.name << ":\n" << result.out;
    const std::vector<std::string> lines = ScreenLines(result.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), kMessage), lines.end()) << c.name << ":\n"
                                                                            << result.out;
    EXPECT_EQ(testing::FileBytes(files.target), before) << c.name;
    EXPECT_TRUE(files.LeftScratch().empty()) << c.name;
  }
}

}  // namespace
}  // namespace dbupdate::cli
