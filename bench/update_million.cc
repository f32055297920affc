// The whole dbupdate run on a shop database with 1,000,000 order lines
// (backup, synchronisation, compaction, replacement) against the same
// upgrade written by hand for the sqlite3 shell: a backup copy, one
// transaction rebuilding each changed table once, VACUUM INTO and a rename.
// The script runs with SQLite's default page cache and with a large one.
// Each is measured three times, interleaved, and the fastest counts, so
// that a busy machine bends the ratios less. Reports the ratios and the
// run's peak memory.
// Run by hand: ./update_million [path to dbupdate]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Builds an old shop database full of rows and an empty one with the new structure, then has each
// contender upgrade fresh copies of the old one in child processes. Spawn forks, times and waits
// for one process. HandUpgrade prepares its copy and script before starting its own clock, then
// spawns cp and sqlite3. In main each result passes through a Measure that holds the best so far,
// and the ratios are printed only if none of them failed.
const char* const kVersion1 = R"sql(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL, "City" VARCHAR(30),
  "Fax" VARCHAR(20), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Products" ("ProductID" INTEGER, "Name" VARCHAR(60) NOT NULL, "Price" VARCHAR(12),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("ProductID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT, "OrderDate" DATETIME,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"));
CREATE TABLE "OrderLines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT);
CREATE TABLE "PrintQueue" ("JobID" INTEGER, "Document" TEXT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("JobID"));
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 100000)
INSERT INTO "Customers" SELECT i, 'Customer ' || i, 'City ' || (i % 500), NULL FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 10000)
INSERT INTO "Products" SELECT i, 'Product ' || i, printf('%d.%02d', i % 90, i % 100) FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT 250000)
INSERT INTO "Orders" SELECT i, 1 + (i * 7919) % 100010, '2024-01-01 10:00:00' FROM k;
WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k LIMIT 1000000)
INSERT INTO "OrderLines" SELECT 1 + i / 4,
  CASE WHEN i % 100000 = 7 THEN NULL ELSE 1 + (i * 31) % 10000 END, 1 + i % 9 FROM k;
)sql";

// The new structure meets rows that break it. Orders draw customers from 1 to 100010 while only
// 100000 exist, so those pointing at 100001 to 100010 violate the new relation. Ten order lines
// have no product, the first at i = 7 (order 2), and cannot enter the new key. The other lines are
// unique: an order's four lines have products 31 apart modulo 10000.
const char* const kVersion2 = R"sql(
CREATE TABLE "Categories" ("CategoryID" INTEGER, "Name" VARCHAR(40) NOT NULL,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CategoryID"));
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL, "City" VARCHAR(30),
  "Email" VARCHAR(80), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Products" ("ProductID" INTEGER, "Name" VARCHAR(60) NOT NULL, "Price" CURRENCY,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("ProductID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT, "OrderDate" DATETIME,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"),
  CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("CustomerID"));
CREATE INDEX "OrdersByDate" ON "Orders" ("OrderDate");
CREATE TABLE "OrderLines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "ProductID"));
)sql";

// The same upgrade by hand. Each changed table is rebuilt once, with the
// rows that would break its new key or relation left out of the copy.
std::string HandScript(const std::string& target, const std::string& backup,
                       const std::string& scratch, int cache_kib) {
  return "PRAGMA cache_size = -" + std::to_string(cache_kib) + R"sql(;
PRAGMA foreign_keys = OFF;
BEGIN;
CREATE TABLE "Categories" ("CategoryID" INTEGER, "Name" VARCHAR(40) NOT NULL,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CategoryID"));
DROP TABLE "PrintQueue";
ALTER TABLE "Customers" DROP COLUMN "Fax";
ALTER TABLE "Customers" ADD COLUMN "Email" VARCHAR(80);
CREATE TABLE "Products_new" ("ProductID" INTEGER, "Name" VARCHAR(60) NOT NULL, "Price" CURRENCY,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("ProductID"));
INSERT INTO "Products_new" SELECT "ProductID", "Name", CAST("Price" AS REAL) FROM "Products";
DROP TABLE "Products";
ALTER TABLE "Products_new" RENAME TO "Products";
CREATE TABLE "Orders_new" ("OrderID" INTEGER, "CustomerID" INT, "OrderDate" DATETIME,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"),
  CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("CustomerID"));
INSERT INTO "Orders_new" SELECT * FROM "Orders" WHERE "CustomerID" IS NULL
  OR "CustomerID" IN (SELECT "CustomerID" FROM "Customers") ORDER BY "OrderID";
DROP TABLE "Orders";
ALTER TABLE "Orders_new" RENAME TO "Orders";
CREATE INDEX "CustomersOrders" ON "Orders" ("CustomerID");
CREATE INDEX "OrdersByDate" ON "Orders" ("OrderDate");
CREATE TABLE "OrderLines_new" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "ProductID"));
INSERT INTO "OrderLines_new" SELECT * FROM "OrderLines"
  WHERE "OrderID" IS NOT NULL AND "ProductID" IS NOT NULL ORDER BY "OrderID", "ProductID";
DROP TABLE "OrderLines";
ALTER TABLE "OrderLines_new" RENAME TO "OrderLines";
PRAGMA foreign_key_check;
COMMIT;
VACUUM INTO ')sql" + scratch + "';\n.shell mv '" + scratch + "' '" + target + "'\n.shell rm '" +
         backup + "'\n";
}

// The initial values mean "not measured yet": status -1 with zero seconds. A process that ran and
// failed has a time above zero, and main tells the two apart by that.
struct Measure {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// Runs argv, standard output and error to /dev/null; its time and peak memory.
Measure Spawn(const std::vector<std::string>& argv, const std::string& input = "") {
  // Started before fork, so the time includes creating the process and loading the program.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!input.empty()) std::freopen(input.c_str(), "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    // The pointers borrow the strings of argv, which stay alive in the child until execvp replaces
    // it; execvp needs the closing null pointer to find the end.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp fails. 127 is the shell's status for a command not found, and _exit
    // leaves without flushing stdio buffers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
  // largest peak of all children so far, mixing the contenders.
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux gives ru_maxrss in KiB, the unit of peak_kib.
  m.peak_kib = usage.ru_maxrss;
  // A child ended by a signal has no exit status and counts as -1, which is also a failure.
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

Measure HandUpgrade(const fs::path& folder, const std::string& version1, int cache_kib) {
  const std::string target = (folder / "hand.db").string();
  const std::string backup = (folder / "hand.bak").string();
  const std::string script = (folder / "hand.sql").string();
  // Both cache sizes and all rounds use the same file names, so the upgraded file of the previous
  // call must be overwritten with version 1.
  fs::copy_file(version1, target, fs::copy_options::overwrite_existing);
  // The temporary stream closes at the end of this statement, so the script is completely written
  // before the shell reads it.
  std::ofstream(script) << HandScript(target, backup, (folder / "hand-temp.db").string(), cache_kib);
  const auto start = std::chrono::steady_clock::now();
  Measure copy = Spawn({"cp", target, backup});
  Measure run = Spawn({"sqlite3", target}, script);
  // Replaces the shell's own time with that of backup and script together, since dbupdate's time
  // includes its backup too. The peak memory remains that of sqlite3 alone.
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failed backup copy decides the status even if the script succeeded.
  run.status = copy.status != 0 ? copy.status : run.status;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument the tool is looked up beside this program's folder:
  // build/bench/update_million leads to build/cli/dbupdate.
  const std::string binary =
      argc > 1 ? argv[1] : (fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "dbupdate").string();
  dbupdate::testing::TempDir dir;
  const std::string version1 = dir.File("shop-v1.db");
  const std::string reference = dir.File("shop-v2.db");
  const std::string target = dir.File("shop.db");
  dbupdate::testing::MakeDatabaseFile(version1, kVersion1);
  dbupdate::testing::MakeDatabaseFile(reference, kVersion2);

  Measure tool;
  Measure hand;
  Measure hand_large;
  // The fastest successful measure; a failure, once met, stays.
  const auto keep_fastest = [](Measure& best, const Measure& next) {
    // Only a real failure has a time above zero; the untouched starting value does not, so the
    // first result always replaces it. After that, 4.8 s replaces 5.0 s, 5.1 s is ignored, and a
    // failed run replaces any success.
    const bool failed = best.status != 0 && best.seconds > 0;
    if (failed || (best.status == 0 && next.status == 0 && next.seconds >= best.seconds)) return;
    best = next;
  };
  for (int round = 0; round < 3; ++round) {
    // The previous round left this file upgraded; without a new copy the tool would find nothing
    // to do.
    fs::copy_file(version1, target, fs::copy_options::overwrite_existing);
    keep_fastest(tool, Spawn({binary, "--hide", reference, target}));
    // 2000 KiB is SQLite's default cache; the large one below is 512 * 1024 = 524288 KiB, or 512
    // MiB.
    keep_fastest(hand, HandUpgrade(dir.path(), version1, 2000));
    keep_fastest(hand_large, HandUpgrade(dir.path(), version1, 512 * 1024));
  }
  if (tool.status != 0 || hand.status != 0 || hand_large.status != 0) {
    std::fprintf(stderr, "a run failed: dbupdate %d, script %d, script with a large cache %d\n",
                 tool.status, hand.status, hand_large.status);
    return 1;
  }
  std::printf("dbupdate run:                      %7.2f s, peak memory %ld KiB\n", tool.seconds,
              tool.peak_kib);
  std::printf("sqlite3 script, default cache:     %7.2f s\n", hand.seconds);
  std::printf("sqlite3 script, 512 MiB cache:     %7.2f s\n", hand_large.seconds);
  // Above 1 the tool is slower than the script: 12 s against 8 s prints 1.50.
  std::printf("ratio to the script:               %7.2f\n", tool.seconds / hand.seconds);
  std::printf("ratio to the script, large cache:  %7.2f\n", tool.seconds / hand_large.seconds);
  // The limit is 65536 KiB, and a peak of exactly that prints "no".
  std::printf("peak memory under 64 MiB:          %s\n", tool.peak_kib < 64 * 1024 ? "yes" : "no");
  return 0;
}
