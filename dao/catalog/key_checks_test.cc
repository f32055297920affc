#include "dao/catalog/key_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/catalog/catalog.h"
#include "tests/support/catalog_file.h"

namespace dbupdate::dao {
namespace {

// Written with foreign keys off, as the shell leaves them: c holds two orphans.
constexpr const char* kSchema = R"sql(
CREATE TABLE p (id INT PRIMARY KEY, n INT);
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT REFERENCES p (id));
CREATE TABLE d (did INTEGER PRIMARY KEY, pid INT REFERENCES p (id));
INSERT INTO p VALUES (1, 1), (2, 2);
INSERT INTO c VALUES (10, 1), (11, 3), (12, 4);
INSERT INTO d VALUES (20, 2);
CREATE TABLE q (k INT);
CREATE TABLE e (x INT REFERENCES q (k));
)sql";

class KeyChecksTest : public ::testing::Test {
 protected:
  const RelationSpec& KeyOf(const std::string& table) {
    const auto keys = checks_.KeysOf(table);
    EXPECT_EQ(keys.size(), 1U) << table;
    return *keys.at(0);
  }

  testing::CatalogFile file_{kSchema};
  KeyChecks checks_{file_.catalog()};
};

TEST_F(KeyChecksTest, ViolationsAreCountedByTableAndTheTableReferredTo) {
  EXPECT_EQ(KeyOf("c").table, "p");
  EXPECT_TRUE(checks_.KeysOf("p").empty());
  const Violations found = checks_.CountViolations({"p", "c", "d"});
  EXPECT_EQ(found, (Violations{{{"c", "p"}, 2}}));
  // A key SQLite cannot check (no unique index under q.k) counts nothing
  // rather than failing the count.
  EXPECT_EQ(checks_.CountViolations({"e", "c"}), found);
}

TEST_F(KeyChecksTest, DeletedOrphansLeaveTheKeyKnownToHoldUntilRowsAreWritten) {
  EXPECT_FALSE(checks_.KeysKnownMet("c"));
  EXPECT_EQ(checks_.DeleteOrphans("c", "p", KeyOf("c").fields, "orphan"), 2);
  EXPECT_EQ(file_.Text("SELECT group_concat(cid) FROM c"), "10");
  EXPECT_TRUE(checks_.KeysKnownMet("c"));
  EXPECT_FALSE(checks_.KeysKnownMet("d"));
  EXPECT_TRUE(checks_.KeysKnownMet("p")) << "a table without keys meets them all";
  // Any row written since leaves it unknown again.
  file_.db().Exec("INSERT INTO c VALUES (13, 1)");
  EXPECT_FALSE(checks_.KeysKnownMet("c"));
}

TEST_F(KeyChecksTest, ARebuildChecksTheTablesItMayBreakOnceTheyStandAsTheModelShowsThem) {
  const struct {
    const char* name;
    bool keys_met;
    bool id_copied;       // p.id filled from p.n: the values c and d refer to may change
    const char* pending;  // a table that still waits for its rebuild, or ""
    std::vector<std::string> checked;
    std::vector<std::string> waiting;
  } cases[] = {
      {"keys met, values kept", true, false, "", {}, {}},
      {"values copied", true, true, "", {"c", "d"}, {}},
      {"values copied, d waiting", true, true, "d", {"c"}, {"d"}},
      {"own keys unknown", false, false, "", {"p"}, {}},
  };
  for (const auto& c : cases) {
    testing::CatalogFile file(kSchema);
    Catalog& catalog = file.catalog();
    KeyChecks checks(catalog);
    TableState& p = file.Table("p");
    catalog.CopyColumns(p, {});
    if (c.id_copied) catalog.CopyColumns(p, {{file.Uid("p", "n"), file.Uid("p", "id")}});
    if (*c.pending) catalog.CopyColumns(file.Table(c.pending), {});
    std::vector<std::string> waiting;
    EXPECT_EQ(checks.CheckedAfterRebuild(p, c.keys_met, waiting), c.checked) << c.name;
    EXPECT_EQ(waiting, c.waiting) << c.name;
  }
}

}  // namespace
}  // namespace dbupdate::dao
