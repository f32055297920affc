/*
 * Exercises RelationChanges through a Catalog over a fresh temporary database, checking the model,
 * the file's schema text and SQLite's own foreign key list after each change. The fixture builds
 * the tables in SQL before it makes the Catalog, because the Catalog has to find them there. The
 * three tests cover refused relations, an enforced relation made and deleted again, and one that
 * is not enforced, read back by a second Catalog.
 */
#include "dao/catalog/relation_changes.h"

#include <gtest/gtest.h>

#include <memory>

#include "dao/catalog/catalog.h"
#include "dao/model/objects.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// The rows matter as much as the tables. Row 11 of c refers to 99, which p lacks, so a key from
// c.pid to p.id has an orphan. In d, the NULL of row 21 refers to nothing and breaks no key, so d
// can take an enforced relation. The index ix is there to clash with a relation's name.
constexpr const char* kSchema = R"sql(
CREATE TABLE p (id INTEGER PRIMARY KEY, code TEXT, n INT);
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT, ptext TEXT);
CREATE INDEX ix ON c (ptext);
CREATE TABLE d (did INTEGER PRIMARY KEY, pid INT);
INSERT INTO p VALUES (1, 'a', 1);
INSERT INTO c VALUES (10, 1, 'a'), (11, 99, 'z');
INSERT INTO d VALUES (20, 1), (21, NULL);
)sql";

RelationSpec Relation(const std::string& name, const std::string& table,
                      const std::string& foreign_table,
                      std::vector<RelationFieldSpec> fields = {{"id", "pid"}},
                      int32_t attributes = 0) {
  RelationSpec relation;
  relation.name = name;
  relation.table = table;
  relation.foreign_table = foreign_table;
  relation.fields = std::move(fields);
  relation.attributes = attributes;
  return relation;
}

class RelationChangesTest : public ::testing::Test {
 protected:
  RelationChangesTest() : db_(Connection::Open(dir_.File("r.db"), OpenMode::kCreate)) {
    db_->Exec(kSchema);
    catalog_ = std::make_unique<Catalog>(*db_);
  }
  std::string Schema() {
    auto stmt = db_->Prepare("SELECT group_concat(sql, ';') FROM sqlite_schema");
    stmt.Step();
    return stmt.Text(0);
  }
  std::string KeysOf(const std::string& table) {
    // group_concat over no rows gives NULL, so coalesce turns a table without keys into an empty
    // string.
    auto stmt = db_->Prepare(
        "SELECT coalesce(group_concat(\"table\" || '.' || \"to\"), '') FROM "
        "pragma_foreign_key_list(?1)");
    stmt.BindText(1, table);
    stmt.Step();
    return stmt.Text(0);
  }

  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
  std::unique_ptr<Catalog> catalog_;
};

struct Refusal {
  RelationSpec relation;
  int32_t number;
};

TEST_F(RelationChangesTest, ARefusedRelationLeavesFileAndModelAsTheyWere) {
  catalog_->relation_changes().Append(Relation("kept", "p", "d"));
  // Each entry should fail on one rule alone or on the earliest of several. KEPT clashes with
  // kept, so names compare without letter case. The pair n and pid would leave row 11 an orphan
  // too, yet 3609 is expected, so the lack of a unique index on n is found before the rows are
  // looked at.
  const Refusal refusals[] = {
      {Relation("", "p", "d"), 3125},
      {Relation("KEPT", "p", "d"), 3012},
      {Relation("r", "nowhere", "d"), 3011},
      {Relation("r", "p", "nowhere"), 3011},
      {Relation("r", "p", "d", {}), 3366},
      {Relation("r", "p", "d", {{"id", "missing"}}), 3265},
      {Relation("r", "p", "d", {{"missing", "pid"}}), 3265},
      {Relation("r", "p", "c", {{"code", "pid"}}), 3368},
      {Relation("ix", "p", "c"), 3284},
      {Relation("r", "p", "c", {{"n", "pid"}}), 3609},
      {Relation("r", "p", "c"), 3201},
  };
  const std::string schema = Schema();
  const std::size_t indexes = catalog_->FindTable("c")->spec.indexes.size();
  for (const auto& refusal : refusals) {
    try {
      catalog_->relation_changes().Append(refusal.relation);
      ADD_FAILURE() << refusal.relation.name << " was appended";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), refusal.number)
          << refusal.relation.name << ": " << error.description();
    }
    EXPECT_EQ(catalog_->relations().size(), 1u) << refusal.relation.name;
    EXPECT_EQ(catalog_->FindTable("c")->spec.indexes.size(), indexes) << refusal.relation.name;
    EXPECT_EQ(Schema(), schema) << refusal.relation.name;
  }
}

TEST_F(RelationChangesTest, AnEnforcedRelationBecomesAKeyWithItsIndexAndGoesAgain) {
  catalog_->relation_changes().Append(Relation("pd", "p", "d"));
  const auto& indexes = catalog_->FindTable("d")->spec.indexes;
  // One index is the primary key of d, the other the relation's own.
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_TRUE(indexes.back().foreign);
  EXPECT_EQ(indexes.back().name, "pd");
  catalog_->FlushAll();
  EXPECT_EQ(KeysOf("d"), "p.id");
  catalog_->relation_changes().Delete("pd");
  EXPECT_EQ(catalog_->relations().size(), 0u);
  EXPECT_EQ(catalog_->FindTable("d")->spec.indexes.size(), 1u);
  // No FlushAll comes before this read, so Delete itself must have taken the key out of the file.
  EXPECT_EQ(KeysOf("d"), "");
  try {
    catalog_->relation_changes().Delete("pd");
    ADD_FAILURE() << "deleted twice";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 3265);
  }
}

TEST_F(RelationChangesTest, ARelationNotEnforcedIsNoKeyButReadsBack) {
  // Orphans break no rule the file does not enforce.
  const std::size_t indexes = catalog_->FindTable("c")->spec.indexes.size();
  catalog_->relation_changes().Append(
      Relation("loose", "p", "c", {{"id", "pid"}}, dbRelationDontEnforce));
  EXPECT_EQ(catalog_->FindTable("c")->spec.indexes.size(), indexes);
  catalog_->FlushAll();
  EXPECT_EQ(KeysOf("c"), "");
  // A second Catalog shares no model with the first, so what it shows can only have come from the
  // file.
  Catalog reread(*db_);
  ASSERT_EQ(reread.relations().size(), 1u);
  EXPECT_EQ(reread.relations()[0]->spec.name, "loose");
  EXPECT_EQ(reread.relations()[0]->spec.attributes & dbRelationDontEnforce, dbRelationDontEnforce);
}

}  // namespace
}  // namespace dbupdate::dao
