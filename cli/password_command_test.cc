#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "dao/file_open.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::cli {
namespace {

struct Outcome {
  int status;
  std::string output;
};

// Runs the command in a session of its own, so that it has no terminal to ask at.
Outcome RunPassword(const testing::TempDir& dir, const std::string& environment, const std::string& args) {
  const std::string out = dir.File("out.txt");
  const std::string command = "setsid -w env -u DBUPDATE_PASSWORD -u DBUPDATE_NEW_PASSWORD " +
                              environment + " '" + std::getenv("DBUPDATE_BINARY") + "' password " +
                              args + " >'" + out + "' 2>&1 </dev/null";
  const int status = std::system(command.c_str());
  std::ifstream in(out);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          std::string(std::istreambuf_iterator<char>(in), {})};
}

int32_t OpenError(const std::string& path, const char* password) {
  try {
    dao::OpenDatabaseFile(path, true, false, dao::Secret(password));
    return 0;
  } catch (const Error& error) {
    return error.number();
  }
}

TEST(PasswordCommandTest, SetsChangesAndClearsWithoutShowingPasswords) {
  testing::TempDir dir;
  const std::string db = dir.File("app.db");
  dao::Connection::Open(db, dao::OpenMode::kCreate)->Exec("CREATE TABLE t (a)");

  Outcome set = RunPassword(dir, "DBUPDATE_NEW_PASSWORD=first1", "'" + db + "'");
  EXPECT_EQ(set.status, 0) << set.output;
  EXPECT_EQ(OpenError(db, "first1"), 0);
  EXPECT_EQ(OpenError(db, ""), dao::kInvalidPassword);

  Outcome refused = RunPassword(dir, "DBUPDATE_PASSWORD=wrong9 DBUPDATE_NEW_PASSWORD=second2", "'" + db + "'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("3031"), std::string::npos) << refused.output;
  Outcome missing = RunPassword(dir, "DBUPDATE_NEW_PASSWORD=second2", "'" + db + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(OpenError(db, "first1"), 0);

  Outcome changed = RunPassword(dir, "DBUPDATE_PASSWORD=first1 DBUPDATE_NEW_PASSWORD=second2", "'" + db + "'");
  EXPECT_EQ(changed.status, 0) << changed.output;
  EXPECT_EQ(OpenError(db, "second2"), 0);

  Outcome cleared = RunPassword(dir, "DBUPDATE_PASSWORD=second2", "--clear '" + db + "'");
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
  EXPECT_EQ(RunPassword(dir, "", "").status, 2);
  EXPECT_EQ(RunPassword(dir, "", "--bogus '" + db + "'").status, 2);
  EXPECT_EQ(RunPassword(dir, "", "'" + db + "' '" + db + "'").status, 2);
  EXPECT_EQ(RunPassword(dir, "DBUPDATE_NEW_PASSWORD=", "'" + db + "'").status, 2);
  EXPECT_EQ(RunPassword(dir, "", "'" + db + "'").status, 2);  // no terminal, no new password
  EXPECT_EQ(RunPassword(dir, "", "'" + dir.File("none.db") + "'").status, 1);
  EXPECT_EQ(OpenError(db, ""), 0);
}

}  // namespace
}  // namespace dbupdate::cli
