// What engine tests share: reference and target files made from SQL in a
// temporary folder, a control link with counters and a policy, and one
// synchronisation run through the scripted host, with its progress texts
// read back in the order the engine showed them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dao/sqlite/database.h"
#include "dbupdate/counters.h"
#include "engine/control_link.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::testing {

// The control as the engine sees it: nineteen counters, a policy, a host,
// and the change list and warnings the engine reports, as reported.
class TestControlLink : public engine::ControlLink {
 public:
  explicit TestControlLink(Host& host) : host_(host) {}

  int32_t CounterValue(Counter counter) const override {
    return counters_[static_cast<std::size_t>(counter)];
  }
  void SetCounterValue(Counter counter, int32_t value) override {
    counters_[static_cast<std::size_t>(counter)] = value;
  }
  int32_t ObjectCounterValue(ObjectCounter counter) const override {
    return object_counters_[static_cast<std::size_t>(counter)];
  }
  void SetObjectCounterValue(ObjectCounter counter, int32_t value) override {
    object_counters_[static_cast<std::size_t>(counter)] = value;
  }
  int32_t RegisterDeletionForWrongValues() const override { return policy_; }
  Host& host() override { return host_; }
  void ReportChange(const Change& change) override { changes_.push_back(change); }
  void ReportWarning(const Warning& warning) override { warnings_.push_back(warning); }

  void SetPolicy(int32_t policy) { policy_ = policy; }
  const std::vector<Change>& changes() const { return changes_; }
  const std::vector<Warning>& warnings() const { return warnings_; }

 private:
  Host& host_;
  std::vector<Change> changes_;
  std::vector<Warning> warnings_;
  std::array<int32_t, kCounterCount> counters_{};
  std::array<int32_t, kObjectCounterCount> object_counters_{};
  int32_t policy_ = 0;
};

// Texts come in English.
class EngineFixture {
 public:
  EngineFixture();
  ~EngineFixture();
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  // Writes the reference and target files afresh, each from its statements.
  void MakeFiles(const std::string& reference_sql, const std::string& target_sql);
  // Opens both files through the database layer, runs one synchronisation
  // with this fixture's host and link, and closes both. Errors of the run
  // pass to the caller after the files are closed.
  bool Run();
  // Opens a file of the folder through the database layer, for tests that
  // call the engine's operations one by one.
  std::shared_ptr<dao::SqliteDatabase> Open(const std::string& path);

  // The texts handed to ShowProgress, as the window received them: a plain
  // text as itself ("@" as the text it brought back), "#" for a tick alone,
  // bar commands as "|-1", "|-2", "|-N" (maximum) and "|N" (position).
  std::vector<std::string> Progress() const;
  // Progress() with every "#" left out.
  std::vector<std::string> ProgressTexts() const;
  // ProgressTexts() up to the text that opens the relations-and-indexes
  // stage, which ends the list; what that stage shows after it is left out.
  std::vector<std::string> ProgressTextsToStage() const { return ToStage(ProgressTexts()); }
  // The progress up to and including the text that opens that stage.
  static std::vector<std::string> ToStage(std::vector<std::string> progress);

  // Rows the last Run's table rebuilds wrote into the target.
  int64_t rows_copied() const { return rows_copied_; }
  // Counters the run left, by name, for every counter not 0.
  std::vector<std::string> NonZeroCounters() const;
  int32_t CounterOf(Counter counter) const { return link_.CounterValue(counter); }

  // Rows of a query on the target file after the run, columns joined by "|",
  // a null as "NULL".
  std::vector<std::string> QueryTarget(const std::string& sql) const;
  // The SQL text SQLite keeps for a table of the target, "" when absent.
  std::string TargetTableSql(const std::string& table) const;

  const std::string& reference_path() const { return reference_path_; }
  const std::string& target_path() const { return target_path_; }
  ScriptedHost& host() { return host_; }
  TestControlLink& link() { return link_; }

 private:
  TempDir dir_;
  std::string reference_path_;
  std::string target_path_;
  ScriptedHost host_;
  TestControlLink link_;
  int64_t rows_copied_ = 0;
};

// Query results and counter lists, one text a row.
using Rows = std::vector<std::string>;

// NonZeroCounters() after a run that found nothing to change: each loop ran once.
inline const Rows kUnchangedRunCounters = {"PassesOnPreviousTablesAndRelations=1",
                                           "PassesOnPreviousTablesFields=1", "PassesOnTables=1",
                                           "PassesOnRelationsAndIndexes=1"};

// A suite whose every test starts from a fresh fixture.
class EngineTest : public ::testing::Test {
 protected:
  EngineFixture fixture_;
};

// While it lives, every statement whose text contains fragment fails with
// the SQLite result code (and so with the engine number the layer maps it to).
class StatementFailure {
 public:
  StatementFailure(std::string fragment, int sqlite_code);
  ~StatementFailure();
  StatementFailure(const StatementFailure&) = delete;
  StatementFailure& operator=(const StatementFailure&) = delete;
};

// Makes a database file at path by running the statements on it.
void MakeDatabaseFile(const std::string& path, const std::string& sql);
// Rows of a query on the file, columns joined by "|", a null as "NULL".
std::vector<std::string> QueryFile(const std::string& path, const std::string& sql);

}  // namespace dbupdate::testing
