// Times the two bulk record deletions of a run against the statements a
// developer would type into the sqlite3 shell, on copies of the same files
// in the same run: a new relation over a foreign table with 1% orphans, a
// new primary key over a table with 1% null keys, and a field dropped with
// a value in every row. Prints the ratios; then the same run keeping the
// deleted rows and values in a quarantine against the run without one, in
// turn, round after round: the best of each, and the median of the rounds'
// own ratios, which a machine whose speed drifts disturbs least.
//
//   wrong_values_bench [foreign_rows [rounds]]   (default 1000000, a tenth
//                                                 as primary rows; 5 rounds)
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "dao/records/quarantine.h"
#include "dao/sqlite/workspace.h"
#include "dao/storage/connection.h"
#include "engine/actualizador_base.h"
#include "messages/progress.h"

namespace {

using dbupdate::Counter;
using Clock = std::chrono::steady_clock;

// A progress window and host that show nothing and answer no question.
class QuietWindow : public dbupdate::ProgressWindow {
 public:
  void SetTitle(std::string_view) override {}
  std::string Text() const override { return text_; }
  void SetText(std::string_view text) override { text_ = text; }
  void SetIconFrame(int) override {}
  void SetBarVisible(bool) override {}
  void SetBarMaximum(int32_t) override {}
  void SetBarValue(int32_t) override {}
  void BringToFront() override {}
  void MoveOffScreen() override {}

 private:
  std::string text_;
};

class QuietHost : public dbupdate::Host {
 public:
  dbupdate::ProgressWindow& ProgressWindowInstance() override { return window_; }
  bool HasProgressWindow() const override { return true; }
  void ShowProgressWindow() override {}
  bool HostShowsModalWindow() const override { return false; }
  void ShowProgressWindowModal(const std::function<void()>& run) override { run(); }
  void UnloadProgressWindow() override {}
  int32_t MessageBox(std::string_view, int32_t) override {
    std::cerr << "unexpected question\n";
    std::exit(1);
  }
  dbupdate::KeepOrDiscardAnswer AskKeepOrDiscard(const dbupdate::KeepOrDiscardTexts&) override {
    return dbupdate::KeepOrDiscardAnswer::kKeep;
  }
  int32_t MousePointer() const override { return 0; }
  void SetMousePointer(int32_t) override {}
  void ProcessEvents() override {}
  std::optional<std::string> ReadSetting(std::string_view, std::string_view,
                                         std::string_view) override {
    return std::nullopt;
  }
  void WriteSetting(std::string_view, std::string_view, std::string_view,
                    std::string_view) override {}
  void OpenUrl(std::string_view) override {}

 private:
  QuietWindow window_;
};

// The control's side of a run: counters and the auto-deletion policy.
class BenchControl : public dbupdate::engine::ControlLink {
 public:
  int32_t CounterValue(Counter c) const override { return counters_[static_cast<int>(c)]; }
  void SetCounterValue(Counter c, int32_t v) override { counters_[static_cast<int>(c)] = v; }
  int32_t ObjectCounterValue(dbupdate::ObjectCounter c) const override {
    return object_counters_[static_cast<int>(c)];
  }
  void SetObjectCounterValue(dbupdate::ObjectCounter c, int32_t v) override {
    object_counters_[static_cast<int>(c)] = v;
  }
  int32_t RegisterDeletionForWrongValues() const override { return 0; }
  dbupdate::Host& host() override { return host_; }

 private:
  QuietHost host_;
  int32_t counters_[dbupdate::kCounterCount] = {};
  int32_t object_counters_[dbupdate::kObjectCounterCount] = {};
};

void Exec(const std::string& path, const std::string& sql) {
  auto connection = dbupdate::dao::Connection::Open(path, dbupdate::dao::OpenMode::kCreate);
  connection->Exec(sql);
}

// Fills a table by a recursive query: fast, and the same rows in every run.
std::string Fill(const std::string& table, int64_t rows, const std::string& values) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(rows) + ") INSERT INTO \"" + table + "\" SELECT " + values + " FROM n;";
}

double Seconds(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the engine on a copy of the target, with the reference beside it, in
// one transaction as a run does; quarantine: where the deleted rows go ("" none).
double RunEngine(const std::string& reference_path, const std::string& target_path,
                 BenchControl& control, const std::string& quarantine = "") {
  return Seconds([&] {
    dbupdate::dao::DBEngine engine;
    auto& workspace = engine.Workspaces(0);
    auto reference = workspace.OpenDatabase(reference_path, false, true, "");
    auto target = workspace.OpenDatabase(target_path, true, false, "");
    if (!quarantine.empty()) {
      target->KeepRemovedRowsIn(
          std::make_shared<dbupdate::dao::Quarantine>(quarantine, "2000-01-01 00:00:00"));
    }
    target->BeginTransaction();
    dbupdate::ProgressHostScope scope(control.host());
    dbupdate::engine::CActualizadorBase actualizador;
    actualizador.SetControlDBU(&control);
    if (!actualizador.ActualizarEstructura(*reference, *target)) {
      std::cerr << "the run did not complete\n";
      std::exit(1);
    }
    target->Close();
    reference->Close();
    workspace.Close();
  });
}

double RunShell(const std::filesystem::path& folder, const std::string& target_path,
                const std::string& script) {
  const std::filesystem::path script_path = folder / "script.sql";
  std::ofstream(script_path) << script;
  const std::string command = "sqlite3 " + dbupdate::dao::QuoteLiteral(target_path) + " < " +
                              dbupdate::dao::QuoteLiteral(script_path.string());
  return Seconds([&] {
    if (std::system(command.c_str()) != 0) {
      std::cerr << "the shell failed\n";
      std::exit(1);
    }
  });
}

int64_t Count(const std::string& path, const std::string& table) {
  auto connection = dbupdate::dao::Connection::Open(path, dbupdate::dao::OpenMode::kReadOnly);
  auto statement = connection->Prepare("SELECT count(*) FROM \"" + table + "\"");
  statement.Step();
  return statement.Int(0);
}

struct Scenario {
  std::string name;
  std::string reference_schema;
  std::string target_schema_and_rows;
  std::string shell_script;
  std::string checked_table;
  Counter deletions;
};

// The run with the quarantine against the run without, on fresh copies.
void TimeQuarantine(const std::filesystem::path& folder, const Scenario& s,
                    const std::string& reference, int rounds) {
  const std::string original = (folder / (s.name + "_original.db")).string();
  Exec(original, s.target_schema_and_rows);
  double best_without = 1e9;
  double best_with = 1e9;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    double seconds[2] = {0, 0};
    // Each goes first in every other round: neither gains from the other's warm-up.
    for (const bool second : {false, true}) {
      const bool keep = second != (round % 2 == 1);
      const std::string copy = (folder / (s.name + "_round.db")).string();
      const std::string quarantine = (folder / (s.name + "_round.quarantine.db")).string();
      std::filesystem::remove(copy);
      std::filesystem::remove(quarantine);
      std::filesystem::copy_file(original, copy);
      BenchControl control;
      seconds[keep] = RunEngine(reference, copy, control, keep ? quarantine : "");
      (keep ? best_with : best_without) = std::min(keep ? best_with : best_without, seconds[keep]);
    }
    ratios.push_back(seconds[1] / seconds[0]);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "%-12s without quarantine %.3f s  with %.3f s  ratio %.3f  median of %d rounds %.3f\n",
      s.name.c_str(), best_without, best_with, best_with / best_without, rounds,
      ratios[ratios.size() / 2]);
}

void Run(const std::filesystem::path& folder, const Scenario& s, int rounds) {
  const std::string reference = (folder / (s.name + "_ref.db")).string();
  const std::string engine_copy = (folder / (s.name + "_engine.db")).string();
  const std::string shell_copy = (folder / (s.name + "_shell.db")).string();
  Exec(reference, s.reference_schema);
  Exec(engine_copy, s.target_schema_and_rows);
  std::filesystem::copy_file(engine_copy, shell_copy);

  BenchControl control;
  const double shell = RunShell(folder, shell_copy, s.shell_script);
  const double engine = RunEngine(reference, engine_copy, control);
  const int64_t engine_rows = Count(engine_copy, s.checked_table);
  const int64_t shell_rows = Count(shell_copy, s.checked_table);
  std::printf("%-12s engine %.3f s  shell %.3f s  ratio %.2f  deleted %d  rows %lld%s\n",
              s.name.c_str(), engine, shell, engine / shell, control.CounterValue(s.deletions),
              static_cast<long long>(engine_rows),
              engine_rows == shell_rows ? "" : "  (differs from the shell's result)");
  TimeQuarantine(folder, s, reference, rounds);
}

// Orders whose new relation leaves every hundredth without its customer.
Scenario NewRelation(int64_t rows) {
  const int64_t primary_rows = rows / 10;
  const std::string customers =
      "CREATE TABLE \"Customers\"(\"ID\" INT NOT NULL, \"Name\" VARCHAR(50), "
      "CONSTRAINT \"PrimaryKey\" PRIMARY KEY(\"ID\"));";
  const std::string orders_columns =
      "\"OrderID\" INT NOT NULL, \"CustomerID\" INT, \"Amount\" DOUBLE, "
      "CONSTRAINT \"PrimaryKey\" PRIMARY KEY(\"OrderID\")";
  const std::string relation =
      ", CONSTRAINT \"CustomersOrders\" FOREIGN KEY(\"CustomerID\") REFERENCES "
      "\"Customers\"(\"ID\")";
  // Every hundredth order refers to a customer that does not exist.
  const std::string order_values = "i, CASE WHEN i % 100 = 0 THEN " + std::to_string(primary_rows) +
                                   " + i ELSE i % " + std::to_string(primary_rows) +
                                   " + 1 END, i * 0.5";
  return Scenario{"relation",
                  customers + "CREATE TABLE \"Orders\"(" + orders_columns + relation + ");" +
                      "CREATE INDEX \"CustomersOrders\" ON \"Orders\"(\"CustomerID\");",
                  customers + "CREATE TABLE \"Orders\"(" + orders_columns + ");" +
                      Fill("Customers", primary_rows, "i, 'customer ' || i") +
                      Fill("Orders", rows, order_values),
                  "PRAGMA foreign_keys=OFF; BEGIN;"
                  "DELETE FROM \"Orders\" WHERE \"CustomerID\" IS NOT NULL AND NOT EXISTS "
                  "(SELECT 1 FROM \"Customers\" WHERE \"ID\" = \"Orders\".\"CustomerID\");"
                  "CREATE TABLE \"Orders_new\"(" +
                      orders_columns + relation +
                      ");"
                      "INSERT INTO \"Orders_new\" SELECT * FROM \"Orders\";"
                      "DROP TABLE \"Orders\"; ALTER TABLE \"Orders_new\" RENAME TO \"Orders\";"
                      "CREATE INDEX \"CustomersOrders\" ON \"Orders\"(\"CustomerID\"); COMMIT;",
                  "Orders",
                  Counter::DeletedRegistersForNewReferentialIntegrityRules};
}

// Items whose new key finds every hundredth without one.
Scenario NewKey(int64_t rows) {
  const std::string keyed =
      "CREATE TABLE \"Items\"(\"ID\" INT, \"Name\" VARCHAR(50), "
      "CONSTRAINT \"PrimaryKey\" PRIMARY KEY(\"ID\"));";
  // Every hundredth item has no key; the others have distinct keys in scattered order.
  return Scenario{"primary key",
                  keyed,
                  "CREATE TABLE \"Items\"(\"ID\" INT, \"Name\" VARCHAR(50));" +
                      Fill("Items", rows,
                           "CASE WHEN i % 100 = 0 THEN NULL ELSE (i * 7919) % " +
                               std::to_string(rows) + " END, 'item ' || i"),
                  "BEGIN; DELETE FROM \"Items\" WHERE \"ID\" IS NULL;"
                  "CREATE TABLE \"Items_new\"(\"ID\" INT, \"Name\" VARCHAR(50), "
                  "CONSTRAINT \"PrimaryKey\" PRIMARY KEY(\"ID\"));"
                  "INSERT INTO \"Items_new\" SELECT * FROM \"Items\" ORDER BY \"ID\";"
                  "DROP TABLE \"Items\"; ALTER TABLE \"Items_new\" RENAME TO \"Items\"; COMMIT;",
                  "Items",
                  Counter::DeletedRegistersForNullValuesInNewprimaryKeys};
}

// Items that lose a field holding a value in every row: the quarantine
// keeps them all, with each row's key.
Scenario DeletedField(int64_t rows) {
  const std::string kept = "\"ID\" INTEGER NOT NULL, \"Name\" VARCHAR(50), ";
  const std::string key = "CONSTRAINT \"PrimaryKey\" PRIMARY KEY(\"ID\")";
  return Scenario{"field",
                  "CREATE TABLE \"Items\"(" + kept + key + ");",
                  "CREATE TABLE \"Items\"(" + kept + "\"Obsolete\" VARCHAR(30), " + key + ");" +
                      Fill("Items", rows, "i, 'item ' || i, 'old ' || i"),
                  "ALTER TABLE \"Items\" DROP COLUMN \"Obsolete\";",
                  "Items",
                  Counter::DeletedFields};
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dbupdate_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  try {
    Run(folder, NewRelation(rows), rounds);
    Run(folder, NewKey(rows), rounds);
    Run(folder, DeletedField(rows), rounds);
  } catch (const dbupdate::Error& error) {
    std::cerr << "error " << error.number() << ": " << error.description() << "\n";
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
