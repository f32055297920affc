/*
 * Runs the password command with passwords passed in its environment, then opens the database
 * directly to see which password it takes. The status separates the outcomes: 0 when the lock was
 * changed, 1 when the database could not be opened, 2 for bad usage or no usable new password.
 * Within the first test the order matters, as a step starts from the lock that the last successful
 * one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/storage/file_open.h"
#include "tests/support/command_runner.h"
#include "tests/support/error_from.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::cli {
namespace {

struct Outcome {
  int status;
  std::string output;  // standard output and standard error together
};

Outcome RunPassword(const testing::Environment& environment, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "password");
  const testing::CommandResult result = testing::RunCommand(arguments, environment);
  return {result.status, result.out + result.err};
}

// Gives 0 when the file opens. With an empty password that means the file carries no lock.
int32_t OpenError(const std::string& path, const char* password) {
  return testing::ErrorNumberOf(
      [&] { dao::OpenDatabaseFile(path, true, false, dao::Secret(password)); });
}

TEST(PasswordCommandTest, SetsChangesAndClearsWithoutShowingPasswords) {
  testing::TempDir dir;
  const std::string db = dir.File("app.db");
  dao::Connection::Open(db, dao::OpenMode::kCreate)->Exec("CREATE TABLE t (a)");

  Outcome set = RunPassword({{"DBUPDATE_NEW_PASSWORD", "first1"}}, {db});
  EXPECT_EQ(set.status, 0) << set.output;
  EXPECT_EQ(OpenError(db, "first1"), 0);
  EXPECT_EQ(OpenError(db, ""), dao::kInvalidPassword);

  Outcome refused =
      RunPassword({{"DBUPDATE_PASSWORD", "wrong9"}, {"DBUPDATE_NEW_PASSWORD", "second2"}}, {db});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("3031"), std::string::npos) << refused.output;
  // With no current password given and no terminal to ask at, the invalid password error ends the
  // command.
  Outcome missing = RunPassword({{"DBUPDATE_NEW_PASSWORD", "second2"}}, {db});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(OpenError(db, "first1"), 0);

  Outcome changed =
      RunPassword({{"DBUPDATE_PASSWORD", "first1"}, {"DBUPDATE_NEW_PASSWORD", "second2"}}, {db});
  EXPECT_EQ(changed.status, 0) << changed.output;
  EXPECT_EQ(OpenError(db, "second2"), 0);

  Outcome cleared = RunPassword({{"DBUPDATE_PASSWORD", "second2"}}, {"--clear", db});
  EXPECT_EQ(cleared.status, 0) << cleared.output;
  EXPECT_EQ(OpenError(db, ""), 0);

  for (const Outcome* outcome : {&set, &refused, &missing, &changed, &cleared}) {
    for (const char* secret : {"first1", "second2", "wrong9"})
      EXPECT_EQ(outcome->output.find(secret), std::string::npos) << outcome->output;
  }
}

TEST(PasswordCommandTest, BadUsageAndAnEmptyNewPasswordChangeNothing) {
  testing::TempDir dir;
  const std::string db = dir.File("app.db");
  dao::Connection::Open(db, dao::OpenMode::kCreate)->Exec("CREATE TABLE t (a)");
  EXPECT_EQ(RunPassword({}, {}).status, 2);
  EXPECT_EQ(RunPassword({}, {"--bogus", db}).status, 2);
  EXPECT_EQ(RunPassword({}, {db, db}).status, 2);
  // A variable set to nothing still counts as given, so the empty password is refused rather than
  // asked for.
  EXPECT_EQ(RunPassword({{"DBUPDATE_NEW_PASSWORD", ""}}, {db}).status, 2);
  EXPECT_EQ(RunPassword({}, {db}).status, 2);  // no terminal, no new password
  // The database is opened before a new password is looked for, so the absent file decides the
  // status: 1, not 2.
  EXPECT_EQ(RunPassword({}, {dir.File("none.db")}).status, 1);
  EXPECT_EQ(OpenError(db, ""), 0);
}

}  // namespace
}  // namespace dbupdate::cli
