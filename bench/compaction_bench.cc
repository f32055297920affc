// The final compaction against the sqlite3 shell's own VACUUM INTO of the
// same file, taking turns round by round: a file of many tables of 20
// fields (an index and a relation each) compacted through a connection
// opened as a run opens its target, and through a bare one. Each figure is
// a ratio to the shell in the same round. Run by hand:
//   ./compaction_bench [tables] [rounds] [sqlite3]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dao/sqlite/database.h"
#include "dao/storage/database_file.h"
#include "dao/storage/file_open.h"

namespace {

using dbupdate::dao::Connection;
using dbupdate::dao::OpenMode;

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void MakeTables(const std::string& path, int tables) {
  auto connection = Connection::Open(path, OpenMode::kCreate);
  std::string fields;
  for (int f = 0; f < 17; ++f) {
    static const char* const kTypes[] = {"INTEGER", "VARCHAR(40)", "DOUBLE", "TEXT"};
    fields += ", \"F" + std::to_string(f) + "\" " + kTypes[f % 4];
  }
  connection->Exec("BEGIN");
  for (int t = 0; t < tables; ++t) {
    const std::string n = std::to_string(t);
    std::string sql = "CREATE TABLE \"T" + n + "\" (\"Id\" INTEGER NOT NULL, \"Parent\" INTEGER" +
                      fields + ", \"Note\" TEXT, CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"Id\")";
    if (t > 0)
      sql += ", CONSTRAINT \"R" + n + "\" FOREIGN KEY (\"Parent\") REFERENCES \"T0\" (\"Id\")";
    connection->Exec(sql + ")");
    connection->Exec("CREATE INDEX \"ByParent" + n + "\" ON \"T" + n + "\" (\"Parent\")");
  }
  connection->Exec("COMMIT");
}

// The shell as a process of its own, as a user would run it.
void ShellVacuum(const std::string& shell, const std::string& source, const std::string& into) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string sql = "VACUUM INTO '" + into + "'";
    ::execlp(shell.c_str(), shell.c_str(), source.c_str(), sql.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", shell.c_str());
    std::exit(1);
  }
}

// As a run holds its target at the end: the lock, the page cache of a
// 64 MiB budget, the schema read into the model.
void RunVacuum(const std::string& source, const std::string& into) {
  auto database = dbupdate::dao::SqliteDatabase::Attach(
      dbupdate::dao::OpenDatabaseFile(source, true, false, dbupdate::dao::Secret()));
  database->connection().Exec("PRAGMA cache_size = -16384");
  database->TableDefs().Count();
  dbupdate::dao::CompactInto(database->connection(), into, 32);
  database->Close();
}

void BareVacuum(const std::string& source, const std::string& into) {
  auto connection = Connection::Open(source, OpenMode::kReadWrite);
  dbupdate::dao::CompactInto(*connection, into, 32);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int tables = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string shell = argc > 3 ? argv[3] : "sqlite3";
  std::string folder = (std::filesystem::temp_directory_path() / "dbupdate-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  const std::string source = folder + "/tables.db";
  const std::string into = folder + "/compacted.db";
  MakeTables(source, tables);
  struct Way {
    const char* name;
    std::function<void()> work;
    std::vector<double> seconds;
  };
  std::vector<Way> ways = {
      {"shell VACUUM INTO", [&] { ShellVacuum(shell, source, into); }, {}},
      {"as the run compacts", [&] { RunVacuum(source, into); }, {}},
      {"bare connection", [&] { BareVacuum(source, into); }, {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (auto& way : ways) {
      std::filesystem::remove(into);
      way.seconds.push_back(Seconds(way.work));
    }
  }
  std::printf("%d tables, %d rounds, %.1f MB\n", tables, rounds,
              static_cast<double>(std::filesystem::file_size(source)) / 1e6);
  for (const auto& way : ways) {
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round)
      ratios.push_back(way.seconds[round] / ways[0].seconds[round]);
    std::printf("%-22s median %.3f s, ratio to the shell %.2f (%.2f-%.2f)\n", way.name,
                Median(way.seconds), Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
