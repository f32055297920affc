/*
 * Runs the table changes against a real database in a temporary directory. The fixture creates two
 * related tables and then a Catalog over them; the tests compare error numbers, the model and the
 * text of sqlite_schema. Where a setting must have reached the file, a second Catalog reads it
 * back from the same connection.
 */
#include "dao/catalog/table_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dao/catalog/catalog.h"
#include "dao/model/objects.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// The REFERENCES clause gives the catalogue its one relation, with p as table and c as foreign
// table.
constexpr const char* kSchema = R"sql(
CREATE TABLE p (id INTEGER PRIMARY KEY);
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT REFERENCES p (id));
INSERT INTO p VALUES (1);
INSERT INTO c VALUES (10, 1);
)sql";

FieldSpec Field(const std::string& name, int16_t type = dbLong) {
  FieldSpec field;
  field.name = name;
  field.type = type;
  return field;
}

TableSpec Table(const std::string& name, std::vector<FieldSpec> fields) {
  TableSpec table;
  table.name = name;
  table.fields = std::move(fields);
  return table;
}

// Puts each key on the first field, so the table needs at least one. With keys = 2 it gets k0 and
// k1, both primary, which is what CheckNew refuses.
TableSpec WithKeys(TableSpec table, int keys) {
  for (int i = 0; i < keys; ++i) {
    IndexSpec key;
    key.name = "k" + std::to_string(i);
    key.primary = true;
    key.fields.push_back({table.fields[0].name, false, "", false});
    table.indexes.push_back(key);
  }
  return table;
}

class TableChangesTest : public ::testing::Test {
 protected:
  TableChangesTest() : db_(Connection::Open(dir_.File("t.db"), OpenMode::kCreate)) {
    db_->Exec(kSchema);
    catalog_ = std::make_unique<Catalog>(*db_);
  }
  // One string of name:sql pairs. Entries without SQL, such as automatic indexes, drop out because
  // group_concat skips nulls.
  std::string Schema() {
    auto stmt = db_->Prepare("SELECT group_concat(name || ':' || sql, ';') FROM sqlite_schema");
    stmt.Step();
    return stmt.Text(0);
  }
  // Returns 0 when nothing is thrown; an exception other than Error passes through and fails the
  // test.
  int32_t ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Error& error) {
      return error.number();
    }
    return 0;
  }
  TableChanges& changes() { return catalog_->table_changes(); }

  // The order matters: members are destroyed in reverse, so the catalogue goes before its
  // connection, and the connection before the directory holding the file.
  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
  std::unique_ptr<Catalog> catalog_;
};

struct Refusal {
  const char* name;
  TableSpec table;
  int32_t number;
};

TEST_F(TableChangesTest, ARefusedTableLeavesFileAndModelAsTheyWere) {
  const Refusal refusals[] = {
      {"no name", Table("", {Field("a")}), 3125},
      {"a name taken in another case", Table("P", {Field("a")}), 3010},
      {"no fields", Table("n", {}), 3264},
      {"a field twice", Table("n", {Field("a"), Field("A")}), 3191},
      {"two keys", WithKeys(Table("n", {Field("a")}), 2), 3283},
      {"a type the model does not know", Table("n", {Field("a", 14)}), 3259},
  };
  const std::string schema = Schema();
  for (const auto& refusal : refusals) {
    EXPECT_EQ(ErrorOf([&] { changes().Append(refusal.table); }), refusal.number) << refusal.name;
    // The two tables are p and c from the fixture.
    EXPECT_EQ(catalog_->tables().size(), 2u) << refusal.name;
    EXPECT_EQ(Schema(), schema) << refusal.name;
  }
}

TEST_F(TableChangesTest, AHiddenTableIsWrittenWithItsKeyAndReadsBackHidden) {
  TableSpec table = WithKeys(Table("h", {Field("a"), Field("b", dbText)}), 1);
  table.fields[1].size = 20;
  table.attributes = dbHiddenObject;
  changes().Append(table);
  EXPECT_NE(Schema().find("h:CREATE TABLE"), std::string::npos) << Schema();
  Catalog reread(*db_);
  auto h = reread.FindTable("h");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->spec.attributes & dbHiddenObject, dbHiddenObject);
  // The test never set this: CheckNew made the field required because it is in the key.
  EXPECT_TRUE(h->spec.fields[0].required);
  changes().SetHidden(*catalog_->FindTable("h"), false);
  EXPECT_EQ(Catalog(*db_).FindTable("h")->spec.attributes & dbHiddenObject, 0);
}

TEST_F(TableChangesTest, ARenameCarriesTheRelationsAndADeleteWaitsForThem) {
  // Both refusals come first, while p still exists and the relation still holds it.
  EXPECT_EQ(ErrorOf([&] { changes().Rename(*catalog_->FindTable("c"), "p"); }), 3010);
  EXPECT_EQ(ErrorOf([&] { changes().Delete("p"); }), 3281);
  changes().Rename(*catalog_->FindTable("p"), "q");
  ASSERT_EQ(catalog_->relations().size(), 1u);
  EXPECT_EQ(catalog_->relations()[0]->spec.table, "q");
  EXPECT_NE(Schema().find("q:CREATE TABLE"), std::string::npos) << Schema();
  // The schema gives the foreign key no name, so the test takes the one the model uses. Without
  // this step the delete of q would be refused like that of p.
  catalog_->relation_changes().Delete(catalog_->relations()[0]->spec.name);
  changes().Delete("q");
  EXPECT_FALSE(catalog_->FindTable("q"));
  EXPECT_EQ(Schema().find("q:"), std::string::npos) << Schema();
  EXPECT_EQ(ErrorOf([&] { changes().Delete("q"); }), 3265);
}

}  // namespace
}  // namespace dbupdate::dao
