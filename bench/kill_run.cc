// A run killed with SIGKILL at 100 random moments, each followed by a second
// run: after the kill the target must be as it was or upgraded (and sound),
// and after the second run it must be upgraded, with no scratch file and no
// backup left beside it (--save-backup is not given). A first, whole run
// measures how long a run takes, so the moments spread over all of it: the
// backup, the engine, the compaction and the replacement. Counts what it
// found; run by hand: ./kill_run [path to dbupdate] [kills]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dao/storage/connection.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kVersion1 = R"sql(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL, "Fax" VARCHAR(20),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT);
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 20000)
INSERT INTO "Customers" SELECT i, 'Customer ' || i, NULL FROM k;
WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k LIMIT 100000)
INSERT INTO "Lines" SELECT 1 + i / 3, i % 3, 1 + i % 9 FROM k;
)sql";

const char* const kVersion2 = R"sql(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL,
  "Email" VARCHAR(80), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" INT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "ProductID"));
CREATE TABLE "Categories" ("CategoryID" INTEGER, "Name" VARCHAR(40),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CategoryID"));
)sql";

pid_t Start(const std::string& binary, const std::string& reference, const std::string& target) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execl(binary.c_str(), binary.c_str(), "--hide", reference.c_str(), target.c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// "upgraded", "as before", or what else the file is.
std::string StateOf(const std::string& path) {
  // A reader that may write rolls back what a killed run left in a journal.
  dbupdate::dao::Connection::Open(path, dbupdate::dao::OpenMode::kReadWrite)
      ->Exec("SELECT count(*) FROM sqlite_schema");
  const auto check = dbupdate::testing::QueryFile(path, "PRAGMA integrity_check");
  if (check != std::vector<std::string>{"ok"}) return "damaged";
  const auto email = dbupdate::testing::QueryFile(
      path, "SELECT count(*) FROM pragma_table_info('Customers') WHERE name = 'Email'");
  const auto lines = dbupdate::testing::QueryFile(path, "SELECT count(*) FROM \"Lines\"");
  if (lines != std::vector<std::string>{"100000"}) return "rows lost";
  return email == std::vector<std::string>{"1"} ? "upgraded" : "as before";
}

// Files beside the target other than the target itself and SQLite's own
// journal of it.
std::vector<std::string> LeftBeside(const fs::path& folder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "shop.db" && name != "ref.db" && name != "pristine.db" && name != "shop.db-journal")
      left.push_back(name);
  }
  return left;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary =
      argc > 1 ? argv[1]
               : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "dbupdate")
                     .string();
  const int kills = argc > 2 ? std::stoi(argv[2]) : 100;
  dbupdate::testing::TempDir dir;
  const std::string pristine = dir.File("pristine.db");
  const std::string reference = dir.File("ref.db");
  const std::string target = dir.File("shop.db");
  dbupdate::testing::MakeDatabaseFile(pristine, kVersion1);
  dbupdate::testing::MakeDatabaseFile(reference, kVersion2);

  fs::copy_file(pristine, target, fs::copy_options::overwrite_existing);
  const auto started = Clock::now();
  if (Wait(Start(binary, reference, target)) != 0) {
    std::fprintf(stderr, "the whole run failed\n");
    return 1;
  }
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  std::printf("a whole run: %.2f s\n", whole.count() / 1e6);

  std::mt19937 random(20261222);
  std::uniform_int_distribution<long> moment(0, whole.count());
  int before = 0;
  int upgraded = 0;
  int finished = 0;
  int faults = 0;
  for (int i = 0; i < kills; ++i) {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "pristine.db" && name != "ref.db") fs::remove(entry.path());
    }
    fs::copy_file(pristine, target);
    const pid_t pid = Start(binary, reference, target);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    if (Wait(pid) == 0) ++finished;
    const std::string after_kill = StateOf(target);
    if (after_kill == "as before") ++before;
    if (after_kill == "upgraded") ++upgraded;
    const int second = Wait(Start(binary, reference, target));
    const std::string after_second = StateOf(target);
    const std::vector<std::string> left = LeftBeside(dir.path());
    if ((after_kill != "as before" && after_kill != "upgraded") || second != 0 ||
        after_second != "upgraded" || !left.empty()) {
      ++faults;
      std::printf("kill %d: after the kill %s; second run exit %d, then %s; left:", i,
                  after_kill.c_str(), second, after_second.c_str());
      for (const std::string& name : left) std::printf(" %s", name.c_str());
      std::printf("\n");
    }
  }
  std::printf("%d kills: %d as before, %d upgraded (%d ended before the kill); %d faults\n", kills,
              before, upgraded, finished, faults);
  return faults == 0 ? 0 : 1;
}
