// A run between two identical schemas of 1,000 tables, against reading both
// schemas once through the database layer: what the engine adds on top of
// the reading it cannot avoid. Run by hand: ./no_change_run [tables]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/engine_fixture.h"

namespace {

// Sets the time of an engine run over two identical schemas against the time of opening, reading
// and closing both files. main builds one schema text, makes both files from it, times the two
// jobs with BestSeconds and prints their ratio with the fixture's nonzero counters. The argument
// has to reach kTables before Schema is called, since the text is generated from it.
int kTables = 1000;
constexpr int kRounds = 3;

// Every table but T0 refers to T0, which is created first. With 1,000 tables that makes 999
// foreign keys, R1 to R999, and 1,000 ByName indexes.
std::string Schema() {
  std::string sql;
  for (int t = 0; t < kTables; ++t) {
    const std::string name = "\"T" + std::to_string(t) + "\"";
    sql += "CREATE TABLE " + name +
           " (\"Id\" INT NOT NULL, \"Name\" VARCHAR(40) DEFAULT 'x', \"Qty\" SMALLINT,"
           " \"Price\" CURRENCY, \"Seen\" DATETIME, \"Note\" TEXT, \"Parent\" INT,"
           " CONSTRAINT \"PrimaryKey\" PRIMARY KEY (\"Id\")";
    if (t > 0) {
      sql += ", CONSTRAINT \"R" + std::to_string(t) +
             "\" FOREIGN KEY (\"Parent\") REFERENCES \"T0\" (\"Id\")";
    }
    sql += ");\nCREATE INDEX \"ByName" + std::to_string(t) + "\" ON " + name + " (\"Name\");\n";
  }
  return sql;
}

// Touches every property the passes compare, as one reading of a schema.
int64_t ReadSchema(dbupdate::dao::Database& database) {
  // The sum gives every property read a visible use, so no read can be dropped as unneeded. Its
  // value says nothing about the schema's correctness; flags simply add 0 or 1.
  int64_t seen = 0;
  for (const auto& table : database.TableDefs().Members()) {
    seen += table->Attributes() + static_cast<int64_t>(table->Name().size());
    for (const auto& field : table->Fields().Members()) {
      seen += field->Type() + field->Size() + field->Attributes() + field->OrdinalPosition() +
              field->Required() +
              static_cast<int64_t>(field->Name().size() + field->ValidationRule().size() +
                                   field->ValidationText().size()) +
              field->DefaultValue().IsNull();
    }
    for (const auto& index : table->Indexes().Members()) {
      seen += index->Primary() + index->Unique() + index->Required() + index->IgnoreNulls() +
              index->Foreign() + index->Fields().Count();
    }
  }
  for (const auto& relation : database.Relations().Members()) {
    seen += relation->Attributes() + relation->Fields().Count();
  }
  return seen;
}

// Keeps the fastest round, the one least disturbed by other load. The first round always replaces
// the huge starting value.
double BestSeconds(const std::function<void()>& work) {
  double best = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) kTables = std::atoi(argv[1]);
  dbupdate::testing::EngineFixture fixture;
  const std::string schema = Schema();
  fixture.MakeFiles(schema, schema);
  // Grows over all rounds and both files, so with three rounds the printed checksum holds six
  // readings.
  int64_t seen = 0;
  const double reading = BestSeconds([&] {
    for (const std::string& path : {fixture.reference_path(), fixture.target_path()}) {
      // Each round opens the file anew, so no round profits from a model that an earlier one has
      // already read.
      auto database = fixture.Open(path);
      seen += ReadSchema(*database);
      database->Close();
    }
  });
  bool result = true;
  // Run stands on the left of && so that it is still called after a failed round; the other order
  // would skip it and time nothing.
  const double run = BestSeconds([&] { result = fixture.Run() && result; });
  std::printf("tables: %d per schema (checksum %lld)\n", kTables, static_cast<long long>(seen));
  std::printf("reading both schemas once: %.3f s\n", reading);
  std::printf("no-change run:             %.3f s (result %s)\n", run, result ? "True" : "False");
  std::printf("ratio run / reading:       %.2f\n", run / reading);
  for (const std::string& counter : fixture.NonZeroCounters())
    std::printf("  %s\n", counter.c_str());
  // The exit code reflects only whether the runs succeeded, not how the ratio came out.
  return result ? 0 : 1;
}
