// The real binary stopped by a signal at a chosen point: the run ends as an
// error does, the target as it was, no scratch file left, the exit status
// 128 + the signal.
#include "cli/signals.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/terminal.h"
#include "tests/support/command_runner.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

TEST(SignalsTest, ASignalEndsTheRunAsAnErrorWithItsExitStatus) {
  struct Case {
    int signal_number;
    const char* point;
    int status;
    bool save_backup;
  };
  const Case cases[] = {
      {SIGINT, "Verifying table 1", 130, false},
      {SIGTERM, "Compacting database", 143, true},
      {SIGHUP, "Reading information", 129, false},
      {SIGINT, "Database structure updated", 130, true},
  };
  for (const Case& c : cases) {
    testing::RunFixture files;
    std::vector<std::string> arguments{"--json", files.reference, files.target};
    if (c.save_backup) arguments.insert(arguments.begin(), "--save-backup");
    testing::RunningCommand run(arguments, {{"DBUPDATE_TEST_PAUSE_AT", c.point}});
    while (run.Running() && run.ErrorSoFar().find("paused at") == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(run.Running()) << c.point << ": " << run.ErrorSoFar();
    run.Signal(c.signal_number);
    const testing::CommandResult result = run.Wait();
    EXPECT_EQ(result.status, c.status) << c.point << result.err;
    EXPECT_NE(result.out.find("\"number\": 18"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(std::string("The update was interrupted: ") +
                              cli::SignalName(c.signal_number)),
              std::string::npos)
        << result.err;
    EXPECT_EQ(testing::FileBytes(files.target), files.original) << c.point;
    EXPECT_TRUE(files.LeftScratch().empty()) << c.point;
    EXPECT_EQ(std::filesystem::exists(files.backup), c.save_backup) << c.point;
  }
}

// A Ctrl-C that comes after a question is shown but before its wait has
// begun ends the wait: the answer typed meanwhile is not taken. In a child
// process, as the signal is noted for the rest of the process.
TEST(SignalsTest, AStopBeforeAQuestionsWaitEndsTheWait) {
  EXPECT_EXIT(
      {
        int master = -1;
        int slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
        if (write(master, "keep\n", 5) != 5) std::_Exit(2);
        cli::Terminal terminal;
        terminal.in = fdopen(slave, "r");
        terminal.in_is_terminal = true;
        terminal.out = std::tmpfile();
        cli::StopOnSignals stop;
        std::raise(SIGINT);
        std::_Exit(terminal.ReadLine(false) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace dbupdate
