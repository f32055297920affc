/*
 * Builds the two database files, runs the engine over them and turns what it left behind into
 * lists of text that a test can compare. MakeFiles comes before Run; Run opens both files, lends
 * the engine the link and the host, and closes the files again, so the query methods open
 * connections of their own. Progress is not stored here: Progress() works it out from the host's
 * call log, and ProgressTexts and ToStage narrow that list. Counters are read from the link, which
 * keeps them after the engine is gone.
 */
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "dao/storage/connection.h"
#include "engine/actualizador_base.h"
#include "messages/catalogue.h"
#include "messages/progress.h"

namespace dbupdate::testing {
namespace {

// One ShowProgress call, from the window calls it made up to "events".
std::string ProgressOf(const std::vector<std::string>& calls) {
  // The first call with a known form decides the text. The cuts drop the prefix: "bar:max 40"
  // gives "|-40" and "bar:value 7" gives "|7". A group with none of these forms, an empty one
  // included, is a tick.
  for (const std::string& call : calls) {
    if (call.starts_with("text:")) return call.substr(5);
    if (call == "bar:show") return "|-1";
    if (call == "bar:hide") return "|-2";
    if (call.starts_with("bar:max ")) return "|-" + call.substr(8);
    if (call.starts_with("bar:value ")) return "|" + call.substr(10);
  }
  return "#";
}

}  // namespace

EngineFixture::EngineFixture()
    : reference_path_(dir_.File("reference.db")),
      target_path_(dir_.File("target.db")),
      link_(host_) {
  // ToStage searches for an English text, so the language has to be set before the engine shows
  // anything.
  SetLanguageBase(kEnglishBase);
}

EngineFixture::~EngineFixture() = default;

void EngineFixture::MakeFiles(const std::string& reference_sql, const std::string& target_sql) {
  // Removing a file that does not exist is no error, so the first call works too. Without the
  // removal the CREATE statements would meet the tables of an earlier call.
  std::filesystem::remove(reference_path_);
  std::filesystem::remove(target_path_);
  MakeDatabaseFile(reference_path_, reference_sql);
  MakeDatabaseFile(target_path_, target_sql);
}

bool EngineFixture::Run() {
  auto target = Open(target_path_);
  auto reference = Open(reference_path_);
  ProgressHostScope scope(host_);
  engine::CActualizadorBase engine;
  engine.SetControlDBU(&link_);
  bool result = false;
  try {
    result = engine.ActualizarEstructura(*reference, *target);
  } catch (...) {
    // Closes both files before the error goes on, so the caller can query or rebuild them.
    // rows_copied_ then keeps the value it had before this run.
    reference->Close();
    target->Close();
    throw;
  }
  engine.SetControlDBU(nullptr);
  reference->Close();
  target->Close();
  rows_copied_ = target->RowsCopied();
  return result;
}

std::shared_ptr<dao::SqliteDatabase> EngineFixture::Open(const std::string& path) {
  return dao::SqliteDatabase::Attach(dao::Connection::Open(path, dao::OpenMode::kReadWrite));
}

// An "events" call ends a group, so "text:A", "events", "events" reads as "A", "#". Calls after
// the last "events" belong to no finished group and are left out.
std::vector<std::string> EngineFixture::Progress() const {
  std::vector<std::string> progress;
  std::vector<std::string> call_group;
  for (const std::string& call : host_.calls()) {
    if (call == "events") {
      progress.push_back(ProgressOf(call_group));
      call_group.clear();
    } else {
      call_group.push_back(call);
    }
  }
  return progress;
}

std::vector<std::string> EngineFixture::ProgressTexts() const {
  std::vector<std::string> texts;
  // The loop keeps the temporary list alive, so its texts can be moved out instead of copied.
  for (std::string& text : Progress()) {
    if (text != "#") texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<std::string> EngineFixture::ToStage(std::vector<std::string> progress) {
  const auto stage = std::find_if(progress.begin(), progress.end(), [](const std::string& text) {
    return text.starts_with("Verifying relations...");
  });
  // A run that did not reach the stage has no such text, and its list comes back whole.
  if (stage != progress.end()) progress.erase(stage + 1, progress.end());
  return progress;
}

std::vector<std::string> EngineFixture::NonZeroCounters() const {
  std::vector<std::string> counters;
  // kCounterNames is read by the enumerator's value, so names and Counter must stay in the same
  // order.
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    const int32_t value = link_.CounterValue(static_cast<Counter>(i));
    if (value != 0) counters.push_back(std::string(kCounterNames[i]) + "=" + std::to_string(value));
  }
  return counters;
}

std::vector<std::string> EngineFixture::QueryTarget(const std::string& sql) const {
  return QueryFile(target_path_, sql);
}

std::string EngineFixture::TargetTableSql(const std::string& table) const {
  auto connection = dao::Connection::Open(target_path_, dao::OpenMode::kReadOnly);
  auto statement =
      connection->Prepare("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
  statement.BindText(1, table);
  return statement.Step() ? statement.Text(0) : std::string();
}

StatementFailure::StatementFailure(std::string fragment, int sqlite_code) {
  // The hook is set for the Connection class and not for one connection, and the destructor clears
  // it whoever set it, so two of these objects must not overlap. The fragment is matched with
  // case, and an empty one matches every statement.
  dao::Connection::SetFaultHook(
      [fragment = std::move(fragment), sqlite_code](std::string_view sql) {
        return sql.find(fragment) == std::string_view::npos ? SQLITE_OK : sqlite_code;
      });
}

StatementFailure::~StatementFailure() { dao::Connection::SetFaultHook(nullptr); }

void MakeDatabaseFile(const std::string& path, const std::string& sql) {
  auto connection = dao::Connection::Open(path, dao::OpenMode::kCreate);
  connection->Exec(sql);
}

std::vector<std::string> QueryFile(const std::string& path, const std::string& sql) {
  auto connection = dao::Connection::Open(path, dao::OpenMode::kReadOnly);
  auto statement = connection->Prepare(sql);
  std::vector<std::string> rows;
  while (statement.Step()) {
    std::string row;
    // A row of 1, null and 'x' becomes "1|NULL|x". A stored text "NULL" looks the same as a null
    // here.
    for (int column = 0; column < statement.ColumnCount(); ++column) {
      if (column > 0) row += "|";
      row += statement.IsNull(column) ? std::string("NULL") : statement.Text(column);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace dbupdate::testing
