/*
 * Checks when a note that two tables hold no orphans stops counting, and how checks that wait for
 * a table are kept. A test notes a pairing, changes something, then asks again: a write to either
 * table, a new row source, a rename or a forget call ends the trust, while a write to an unrelated
 * table doesn't. The fixture gives every test its own database file.
 */
#include "dao/catalog/foreign_key_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

const std::vector<RelationFieldSpec> kPairs = {{"id", "pid"}, {"k", "pk"}};

class ForeignKeyCacheTest : public ::testing::Test {
 protected:
  ForeignKeyCacheTest() : db_(Connection::Open(dir_.File("k.db"), OpenMode::kCreate)) {
    db_->Exec(
        "CREATE TABLE p (id INT, k INT); CREATE TABLE c (pid INT, pk INT);"
        "CREATE TABLE other (v INT); INSERT INTO p VALUES (1, 1); INSERT INTO c VALUES (1, 1);");
  }
  ForeignKeyCache Cache() {
    // The lambda reads sources_ at each call, so a test can change where a table's rows come from
    // after the cache is made.
    return ForeignKeyCache(*db_, [this](const std::string& table) { return sources_[table]; });
  }

  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
  std::map<std::string, std::string> sources_ = {{"p", "\"p\""}, {"c", "\"c\""}};
};

struct AfterNote {
  const char* name;
  std::function<void(Connection&, std::map<std::string, std::string>&, ForeignKeyCache&)> then;
  bool still_known;
};

TEST_F(ForeignKeyCacheTest, APairingIsTrustedOnlyWhileItsRowsAreUnchanged) {
  const AfterNote cases[] = {
      {"nothing happens", [](auto&, auto&, auto&) {}, true},
      {"another table is written",
       [](Connection& db, auto&, auto&) { db.Exec("INSERT INTO other VALUES (1)"); }, true},
      {"the foreign table is written",
       [](Connection& db, auto&, auto&) { db.Exec("INSERT INTO c VALUES (2, 2)"); }, false},
      {"the primary table is written",
       [](Connection& db, auto&, auto&) { db.Exec("DELETE FROM p WHERE id = 1"); }, false},
      {"the model shows the rows from elsewhere",
       [](auto&, std::map<std::string, std::string>& sources, auto&) {
         sources["c"] = "(SELECT 1)";
       },
       false},
      {"the foreign table is forgotten, by any case",
       [](auto&, auto&, ForeignKeyCache& cache) { cache.ForgetOrphansOf("C"); }, false},
      {"the primary table is renamed",
       [](auto&, auto&, ForeignKeyCache& cache) { cache.RenameTable("p", "q"); }, false},
      {"everything is forgotten",
       [](auto&, auto&, ForeignKeyCache& cache) { cache.ForgetOrphans(); }, false},
  };
  for (const auto& c : cases) {
    // A new cache keeps notes from carrying over between cases; the rows that earlier cases wrote
    // stay in the database.
    ForeignKeyCache cache = Cache();
    EXPECT_FALSE(cache.KnownWithoutOrphans("c", "p", kPairs)) << c.name;
    cache.NoteNoOrphans("c", "p", kPairs);
    c.then(*db_, sources_, cache);
    EXPECT_EQ(cache.KnownWithoutOrphans("c", "p", kPairs), c.still_known) << c.name;
    // Undoes the case that points c at a subquery.
    sources_ = {{"p", "\"p\""}, {"c", "\"c\""}};
  }
}

TEST_F(ForeignKeyCacheTest, APairingIsItsTablesAndFieldsInAnyOrder) {
  ForeignKeyCache cache = Cache();
  cache.NoteNoOrphans("c", "p", kPairs);
  EXPECT_TRUE(cache.KnownWithoutOrphans("c", "p", {{"k", "pk"}, {"id", "pid"}}));
  // One of the two field pairs makes another pairing, and so do the same tables in swapped roles.
  EXPECT_FALSE(cache.KnownWithoutOrphans("c", "p", {{"id", "pid"}}));
  EXPECT_FALSE(cache.KnownWithoutOrphans("p", "c", kPairs));
  // Noting again over new rows trusts the new rows.
  db_->Exec("INSERT INTO c VALUES (1, 1)");
  cache.NoteNoOrphans("c", "p", kPairs);
  EXPECT_TRUE(cache.KnownWithoutOrphans("c", "p", kPairs));
}

TEST_F(ForeignKeyCacheTest, AWriteByAnotherConnectionIsSeen) {
  ForeignKeyCache cache = Cache();
  cache.NoteNoOrphans("c", "p", kPairs);
  // The temporary connection goes at the end of this statement, so its row is in the file before
  // the cache is asked.
  Connection::Open(dir_.File("k.db"), OpenMode::kReadWrite)->Exec("INSERT INTO c VALUES (9, 9)");
  EXPECT_FALSE(cache.KnownWithoutOrphans("c", "p", kPairs));
}

TEST_F(ForeignKeyCacheTest, AWaitingCheckFollowsItsTableAndClearGoesWithAll) {
  ForeignKeyCache cache = Cache();
  cache.SetUnchecked({{"c", Violations{{{"c", "p"}, 2}}}});
  cache.RenameTable("c", "d");
  ASSERT_EQ(cache.unchecked().size(), 1u);
  EXPECT_EQ(cache.unchecked().begin()->first, "d");
  // The rename moves the waiting entry from c to d, but the count inside stays under the old
  // names: still 2 for c referring to p.
  EXPECT_EQ(cache.unchecked().begin()->second.at({"c", "p"}), 2);
  cache.NoteNoOrphans("c", "p", kPairs);
  cache.Clear();
  EXPECT_TRUE(cache.unchecked().empty());
  EXPECT_FALSE(cache.KnownWithoutOrphans("c", "p", kPairs));
}

}  // namespace
}  // namespace dbupdate::dao
