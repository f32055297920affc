#include "dao/records/quarantine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

std::vector<std::string> Rows(Connection& db, const std::string& sql) {
  auto rows = db.Prepare(sql);
  std::vector<std::string> out;
  while (rows.Step()) out.push_back(rows.Text(0));
  return out;
}

// Rows a statement of the target names by rowid or key are kept as the
// originals' file holds them; where it holds none of them, or there is no
// such file, or nothing names a row, the row keeps its present values, and
// the count is always that of the rows named.
TEST(QuarantineTest, KeptAsFoundWhereTheyCanBeAndNeverFewer) {
  using Kind = RowOrigin::Kind;
  struct Case {
    const char* name;
    RowOrigin origin;
    bool originals;  // the file the run began with is there
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"by rowid", {Kind::kRowid, "T", {}, {}, {}}, true, {"'8'|'a'", "'09'|'b'"}},
      {"by a key converted from the original's",
       {Kind::kKey, "T", {"k"}, {"CAST(\"k\" AS INTEGER)"}, {}},
       true,
       {"'8'|'a'", "'09'|'b'"}},
      {"no file to read them from", {Kind::kRowid, "T", {}, {}, {}}, false, {"8|'a'", "9|'b'"}},
      {"nothing leads back", {Kind::kLost, "T", {}, {}, {}}, true, {"8|'a'", "9|'b'"}},
      {"a table the file does not have",
       {Kind::kRowid, "Gone", {}, {}, {}},
       true,
       {"8|'a'", "9|'b'"}},
      {"a key that finds nothing: every row as it is, beside what was found",
       {Kind::kKey, "T", {"k"}, {"\"k\" || 'x'"}, {}},
       true,
       {"8|'a'", "9|'b'"}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string found = dir.File("found.db");
    {
      auto before = Connection::Open(found, OpenMode::kCreate);
      before->Exec("CREATE TABLE T(k TEXT, s TEXT); INSERT INTO T VALUES ('8', 'a'), ('09', 'b');");
    }
    // The target as a rebuild left it: the values converted, the rowids kept.
    auto target = Connection::Open(dir.File("t.db"), OpenMode::kCreate);
    target->Exec("CREATE TABLE T(k INTEGER, s TEXT); INSERT INTO T VALUES (8, 'a'), (9, 'b');");
    Quarantine quarantine(dir.File("t.quarantine.db"), "2000-01-01 00:00:00");
    if (c.originals) quarantine.ReadOriginalsFrom(found);
    auto rows = target->Prepare("DELETE FROM T RETURNING " + c.origin.Naming() + "*");
    EXPECT_EQ(quarantine.KeepOriginals("T", c.origin, rows, "why"), 2) << c.name;
    quarantine.Commit();
    auto kept = Connection::Open(dir.File("t.quarantine.db"), OpenMode::kReadOnly);
    EXPECT_EQ(Rows(*kept, "SELECT quote(k) || '|' || quote(s) FROM T ORDER BY s"), c.kept)
        << c.name;
    EXPECT_EQ(Rows(*kept, "SELECT DISTINCT dbu_reason FROM T"), std::vector<std::string>{"why"});
  }
}

TEST(QuarantineTest, ARowWithANullKeyKeepsItsValuesAndTheOthersTheirOriginals) {
  testing::TempDir dir;
  const std::string found = dir.File("found.db");
  Connection::Open(found, OpenMode::kCreate)
      ->Exec("CREATE TABLE T(k TEXT, s TEXT); INSERT INTO T VALUES ('8', 'a'), ('x', 'b');");
  auto target = Connection::Open(dir.File("t.db"), OpenMode::kCreate);
  target->Exec("CREATE TABLE T(k INTEGER, s TEXT); INSERT INTO T VALUES (8, 'a'), (NULL, 'b');");
  Quarantine quarantine(dir.File("t.quarantine.db"), "2000-01-01 00:00:00");
  quarantine.ReadOriginalsFrom(found);
  const RowOrigin origin{RowOrigin::Kind::kKey, "T", {"k"}, {"CAST(\"k\" AS INTEGER)"}, {}};
  auto rows = target->Prepare("DELETE FROM T RETURNING " + origin.Naming() + "*");
  EXPECT_EQ(quarantine.KeepOriginals("T", origin, rows, "why"), 2);
  quarantine.Commit();
  auto kept = Connection::Open(dir.File("t.quarantine.db"), OpenMode::kReadOnly);
  EXPECT_EQ(Rows(*kept, "SELECT quote(k) || '|' || quote(s) FROM T ORDER BY s"),
            (std::vector<std::string>{"'8'|'a'", "NULL|'b'"}));
}

}  // namespace
}  // namespace dbupdate::dao
