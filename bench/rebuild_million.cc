// Rebuilding three changed fields of a 1,000,000-row table: how many times
// the rows are copied, and the time against the same rebuild written by hand
// for the sqlite3 shell. Run by hand: ./rebuild_million
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "dao/storage/connection.h"
#include "tests/support/engine_fixture.h"

namespace {

// Times an engine run that changes the types of three fields against a handwritten SQL script
// doing the same rebuild in the sqlite3 shell. main keeps an untouched copy of the target and
// restores from it before each timed job, so every round starts from the old schema. A hook on the
// connection layer counts the row-copying statements while the engine runs, and the best time of
// each side goes into the ratio.
constexpr int kRows = 1000000;
constexpr int kRounds = 3;

const char* const kReference = R"sql(
  CREATE TABLE "Big" ("Id" INT NOT NULL, "A" INT, "B" VARCHAR(20), "C" DOUBLE, "D" VARCHAR(20),
    CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
)sql";

// A holds the digits of i % 1000, so i = 1234 gives '234', and every value converts to an integer.
// The longest B, 'name number 1000000', has 19 characters and fits the new limit of 20, so
// shortening the field loses nothing. The LIMIT is what ends the recursion.
std::string Target() {
  return R"sql(
    CREATE TABLE "Big" ("Id" INT NOT NULL, "A" VARCHAR(10), "B" VARCHAR(50), "C" INT,
      "D" VARCHAR(20), CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
    WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k LIMIT )sql" +
         std::to_string(kRows) + R"sql()
    INSERT INTO "Big" SELECT i, CAST(i % 1000 AS TEXT), 'name number ' || i, i, 'd' FROM k;
  )sql";
}

// The same rebuild by hand: one new table, one INSERT ... SELECT, the swap.
const char* const kHandRebuild = R"sql(
  PRAGMA foreign_keys = OFF;
  BEGIN;
  CREATE TABLE "Big_new" ("Id" INT NOT NULL, "A" INT, "B" VARCHAR(20), "C" DOUBLE,
    "D" VARCHAR(20), CONSTRAINT "PrimaryKey" PRIMARY KEY ("Id"));
  INSERT INTO "Big_new" SELECT "Id", CAST("A" AS INTEGER), substr("B", 1, 20), CAST("C" AS REAL),
    "D" FROM "Big";
  DROP TABLE "Big";
  ALTER TABLE "Big_new" RENAME TO "Big";
  COMMIT;
)sql";

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  dbupdate::testing::EngineFixture fixture;
  fixture.MakeFiles(kReference, Target());
  const std::string pristine = fixture.target_path() + ".pristine";
  const std::string hand_path = fixture.target_path() + ".hand";
  const std::string script = hand_path + ".sql";
  // Must happen before the first run, which changes the target in place.
  std::filesystem::copy_file(fixture.target_path(), pristine);
  // The temporary stream closes at the end of this statement, so the script is fully on disk
  // before the shell reads it.
  std::ofstream(script) << kHandRebuild;
  const auto fresh = [&pristine](const std::string& path) {
    std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
  };

  // Every statement that moves the table's rows into a new place.
  int copies = 0;
  bool result = true;
  double engine = 1e30;
  double hand = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    fresh(fixture.target_path());
    // Reset each round, so the printed count is that of the last run and not a total.
    copies = 0;
    dbupdate::dao::Connection::SetFaultHook([&copies](std::string_view sql) {
      // A plain, case-sensitive text match: all three words must occur somewhere in the statement.
      // INSERT INTO "Big_new" SELECT ... would count, a CREATE TABLE alone would not.
      if (sql.find("INSERT") != std::string_view::npos &&
          sql.find("SELECT") != std::string_view::npos &&
          sql.find("Big") != std::string_view::npos) {
        ++copies;
      }
      return SQLITE_OK;
    });
    auto start = std::chrono::steady_clock::now();
    // Run comes first so that an earlier failure does not skip it through the short circuit.
    result = fixture.Run() && result;
    engine = std::min(engine, Seconds(start));
    // The hook is set for the whole class and refers to a local variable, so it is removed as soon
    // as the timed run ends.
    dbupdate::dao::Connection::SetFaultHook(nullptr);

    fresh(hand_path);
    start = std::chrono::steady_clock::now();
    const std::string command = "sqlite3 '" + hand_path + "' < '" + script + "'";
    if (std::system(command.c_str()) != 0) return 2;
    hand = std::min(hand, Seconds(start));
  }

  // The comparison yields 1 or 0 for each row, so the sum counts the converted values; a complete
  // conversion shows 1000000 twice. It reads the target as the last engine run left it.
  const auto rows =
      fixture.QueryTarget(R"(SELECT count(*), sum(typeof("A") = 'integer') FROM "Big")");
  std::printf("rows: %d; after the run: %s (count|integers in A)\n", kRows, rows.at(0).c_str());
  // Assumes that each counted statement copies the whole table. Widening before the multiplication
  // keeps the product out of int range limits.
  std::printf("row-copying statements per run: %d, rows copied: %lld\n", copies,
              static_cast<long long>(copies) * kRows);
  std::printf("engine run (best of %d):   %.3f s (result %s, UpdatedFields %d)\n", kRounds, engine,
              result ? "True" : "False", fixture.CounterOf(dbupdate::Counter::UpdatedFields));
  std::printf("hand rebuild (best of %d): %.3f s\n", kRounds, hand);
  std::printf("ratio engine/hand:         %.2f\n", engine / hand);
  return result ? 0 : 1;
}
