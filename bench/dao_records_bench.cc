// Row work of the database layer against the same statement in the sqlite3
// shell, on copies of the same file in the same run: a converting column
// copy, a compaction, and an orphan deletion. Prints each median time and
// the ratio ours / shell (wall and CPU time; CPU time is the steadier on a
// busy machine), and the peak memory after a small and a large run.
//
//   dao_records_bench [ROWS]     (default 1000000; the primary table has ROWS / 10)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dao/convert/value_conversion.h"
#include "dao/model/objects.h"
#include "dao/records/bulk_delete.h"
#include "dao/sqlite/workspace.h"
#include "dao/storage/connection.h"
#include "dao/storage/file_open.h"

namespace fs = std::filesystem;
using namespace dbupdate::dao;

namespace {

// Times the same work done twice, through the database layer and through the sqlite3 shell, each
// time on a fresh copy of one generated file. main calls Run with a tenth of the rows and then
// with all of them; Run builds the source and passes each Comparison to Compare, which alternates
// the two sides and prints medians and ratios. The sides meet only in the paths work.db and
// out.db, which Compare clears before each measurement.
constexpr int kRounds = 7;  // alternating, median: the machine may be busy

struct Times {
  double wall = 0;
  double cpu = 0;  // user + system, of this process and of the children it waited for
};

// Adding both kinds of usage lets one difference serve both sides: work done in this process, and
// work done in a sqlite3 child, which std::system has waited for by the time it returns.
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) total += t.tv_sec + t.tv_usec / 1e6;
  }
  return total;
}

Times Measure(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds();
  work();
  // Braced values are evaluated left to right, so the wall time is taken before the second
  // CpuSeconds call and does not include it.
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          CpuSeconds() - cpu};
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; of seven values it
// returns index 3, and of an even count the upper of the two middle ones.
double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The path stands in single quotes and the SQL in double quotes of a shell command, so the SQL may
// hold single quotes but no double quote, dollar sign or backquote. The measured time includes
// starting the process.
void Shell(const std::string& path, const std::string& sql) {
  const std::string command = "sqlite3 '" + path + "' \"" + sql + "\"";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "sqlite3 failed: %s\n", command.c_str());
    std::exit(1);
  }
}

// The peak is a high-water mark over the life of this process and never falls, which is why main
// does the small run first. Memory of the sqlite3 children is not in it.
long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void MakeSource(const std::string& path, int64_t rows) {
  fs::remove(path);
  auto db = Connection::Open(path, OpenMode::kCreate);
  // Journal and syncs only slow the building of a file that can be made again, and one transaction
  // spares a commit for each statement.
  db->Exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
  db->Exec(
      "CREATE TABLE T (id INTEGER PRIMARY KEY, a TEXT, b INT);"
      "CREATE TABLE P (id INTEGER PRIMARY KEY, name TEXT);"
      "CREATE TABLE F (id INTEGER PRIMARY KEY, p INT, note TEXT)");
  // Every fiftieth value is not a number, such as 'x50'; the others are padded digits, such as '
  // 21 ' for i = 3. Column b stays NULL until a comparison fills it.
  db->Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO T (id, a) SELECT i, CASE WHEN i % 50 = 0 THEN 'x' || i ELSE"
           " ' ' || (i * 7 % 100000) || ' ' END FROM n");
  db->Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows / 10) + ") INSERT INTO P SELECT i, 'name ' || i FROM n");
  // With 1,000,000 rows p runs from 1 to 110,000 while P ends at 100,000, so about one non-NULL p
  // in eleven has no parent. Every 97th row has a NULL p, which is not an orphan and must survive
  // the deletion.
  db->Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(rows) +
           ") INSERT INTO F SELECT i, CASE WHEN i % 97 = 0 THEN NULL ELSE"
           " (i * 7919) % " +
           std::to_string(rows / 10 + rows / 100) + " + 1 END, 'row' FROM n");
  db->Exec("COMMIT");
}

struct Comparison {
  const char* name;
  std::function<void(const std::string& copy)> ours;
  std::function<void(const std::string& copy)> shell;
};

void Compare(const Comparison& c, const std::string& source, const fs::path& dir) {
  std::vector<double> wall[2], cpu[2];
  for (int round = 0; round < kRounds; ++round) {
    // Side 0 is ours and side 1 the shell. Alternating them within a round spreads a slow spell of
    // the machine over both.
    for (int side = 0; side < 2; ++side) {
      const std::string copy = (dir / "work.db").string();
      // fs::copy_file throws if the destination exists, and VACUUM INTO refuses an output file
      // that already has content, so both go before each measurement. Removing and copying stay
      // outside the timed part.
      fs::remove(copy);
      fs::remove(dir / "out.db");
      fs::copy_file(source, copy);
      const Times t = Measure([&] { (side == 0 ? c.ours : c.shell)(copy); });
      wall[side].push_back(t.wall);
      cpu[side].push_back(t.cpu);
    }
  }
  // The printed ratio is one median divided by the other, not a median of the ratios per round;
  // below 1 means ours was faster.
  const double wall_ours = Median(wall[0]), wall_shell = Median(wall[1]);
  const double cpu_ours = Median(cpu[0]), cpu_shell = Median(cpu[1]);
  std::printf(
      "%-30s wall ours %6.3f s sqlite3 %6.3f s ratio %.3f | cpu ours %6.3f s sqlite3 %6.3f s ratio "
      "%.3f\n",
      c.name, wall_ours, wall_shell, wall_ours / wall_shell, cpu_ours, cpu_shell,
      cpu_ours / cpu_shell);
}

void Run(int64_t rows, const fs::path& dir) {
  const std::string source = (dir / "source.db").string();
  MakeSource(source, rows);
  const std::string out = (dir / "out.db").string();
  std::printf("-- %lld rows (primary table %lld)\n", static_cast<long long>(rows),
              static_cast<long long>(rows / 10));
  const Comparison comparisons[] = {
      {"column copy, text into Long",
       [](const std::string& copy) {
         // Opening the file is part of the timed work because the shell has to open its copy too.
         auto db = OpenDatabaseFile(copy, true, false, Secret());
         // SQL functions belong to one SQLite connection, so this must come before the statement
         // that calls dbu_convert.
         RegisterConvertFunction(*db);
         db->Exec("UPDATE T SET b = dbu_convert(a, 4, 4, 0, 0)");
       },
       [](const std::string& copy) { Shell(copy, "UPDATE T SET b = CAST(a AS INTEGER)"); }},
      {"rebuild copy, text into Long",
       [](const std::string& copy) {
         auto db = OpenDatabaseFile(copy, true, false, Secret());
         RegisterConvertFunction(*db);
         db->Exec(
             "BEGIN; CREATE TABLE N (id INTEGER PRIMARY KEY, b INT);"
             " INSERT INTO N (id, b) SELECT id, dbu_convert(a, 4, 4, 0, 0, 2, rowid) FROM T;"
             " COMMIT");
       },
       [](const std::string& copy) {
         Shell(copy,
               "BEGIN; CREATE TABLE N (id INTEGER PRIMARY KEY, b INT);"
               " INSERT INTO N (id, b) SELECT id, CAST(a AS INTEGER) FROM T; COMMIT");
       }},
      {"compaction into format 4",
       [&](const std::string& copy) {
         DBEngine engine;
         engine.CompactDatabase(copy, out, "", dbVersion30, "");
       },
       [&](const std::string& copy) { Shell(copy, "VACUUM INTO '" + out + "'"); }},
      {"orphan deletion",
       [](const std::string& copy) {
         auto db = OpenDatabaseFile(copy, true, false, Secret());
         // Pairs P.id with F.p, the same match that the shell's NOT EXISTS makes.
         DeleteOrphanRows(*db, "F", "P", {{"id", "p"}});
       },
       [](const std::string& copy) {
         Shell(
             copy,
             "DELETE FROM F WHERE p IS NOT NULL AND NOT EXISTS (SELECT 1 FROM P WHERE P.id = F.p)");
       }},
  };
  for (const Comparison& c : comparisons) Compare(c, source, dir);
  std::printf("peak memory after %lld rows: %ld KiB\n", static_cast<long long>(rows), PeakKib());
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  // The process id keeps two benchmarks running at once out of each other's files.
  const fs::path dir =
      fs::temp_directory_path() / ("dao_records_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  try {
    Run(rows / 10, dir);
    Run(rows, dir);
  } catch (const dbupdate::Error& error) {
    std::fprintf(stderr, "error %d: %s\n", error.number(), error.description().c_str());
    fs::remove_all(dir);
    return 1;
  }
  fs::remove_all(dir);
  return 0;
}
