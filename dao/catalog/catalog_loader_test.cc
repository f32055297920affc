/*
 * Runs CatalogLoader against a small file and compares the catalogue with what was done to that
 * file. Each test changes the file past the model, calls the loader and looks at names, uids or
 * the dropped flags. The reload test holds the old states in shared pointers, so that old and new
 * can be told apart.
 */
#include "dao/catalog/catalog_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "dao/catalog/catalog.h"
#include "dao/storage/system_table.h"
#include "tests/support/catalog_file.h"

namespace dbupdate::dao {
namespace {

// Index pe has an expression where pa has a field, and c's reference gives the one relation.
constexpr const char* kSchema = R"sql(
CREATE TABLE p (id INTEGER PRIMARY KEY, a INT);
CREATE INDEX pa ON p (a);
CREATE INDEX pe ON p (a + 1);
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT REFERENCES p (id));
)sql";

class CatalogLoaderTest : public ::testing::Test {
 protected:
  // The file must be made first: the two members below are initialised from it in turn.
  testing::CatalogFile file_{kSchema};
  Catalog& catalog_ = file_.catalog();
  CatalogLoader loader_{catalog_};
};

TEST_F(CatalogLoaderTest, AReloadReadsTheFileAgainUnlessATableWaits) {
  ASSERT_EQ(catalog_.tables().size(), 2U);
  ASSERT_EQ(catalog_.relations().size(), 1U);
  const std::shared_ptr<TableState> before = catalog_.FindTable("p");
  const std::shared_ptr<RelationState> relation = catalog_.relations()[0];
  file_.db().Exec("CREATE TABLE n (x INT)");
  loader_.Reload();
  EXPECT_TRUE(before->dropped);
  EXPECT_TRUE(relation->dropped);
  ASSERT_NE(catalog_.FindTable("n"), nullptr);
  EXPECT_NE(catalog_.FindTable("p"), before);
  EXPECT_GT(file_.Uid("p", "id"), before->spec.fields[0].uid) << "uids are never reused";
  // A table waiting for its rebuild holds what the file does not: no reload.
  catalog_.CopyColumns(*catalog_.FindTable("p"), {});
  file_.db().Exec("DROP TABLE n");
  loader_.Reload();
  EXPECT_NE(catalog_.FindTable("n"), nullptr);
}

TEST_F(CatalogLoaderTest, TheSystemTableJoinsTheModelOnceWithFreshUids) {
  loader_.ShowSystemTable();
  EXPECT_EQ(catalog_.FindTable(kSystemTable), nullptr) << "not made yet";
  SystemTable(file_.db()).Set("table", "p", "Order", "1");
  // This number is used up here, so the table's own must come out above it.
  const int64_t next = catalog_.NewUid();
  loader_.ShowSystemTable();
  loader_.ShowSystemTable();
  int shown = 0;
  for (const auto& table : catalog_.tables()) shown += table->spec.name == kSystemTable;
  EXPECT_EQ(shown, 1);
  for (const auto& field : catalog_.FindTable(kSystemTable)->spec.fields) {
    EXPECT_GT(field.uid, next) << field.name;
  }
}

TEST_F(CatalogLoaderTest, ARenameMadeInTheFileKeepsTheUidsOfWhatItRenamed) {
  TableState& p = file_.Table("p");
  const int64_t a = file_.Uid("p", "a");
  // Looks the index up anew at each call, since the refresh replaces the whole spec and with it
  // the index list.
  const auto index_named = [&](const std::string& name) -> const IndexSpec& {
    for (const auto& index : p.spec.indexes) {
      if (index.name == name) return index;
    }
    throw std::logic_error("no index " + name);
  };
  const int64_t index = index_named("pa").uid;
  // The model's field took its new name first; SQLite rewrote the index's expression.
  for (auto& field : p.spec.fields) {
    if (field.name == "a") field.name = "b";
  }
  file_.db().Exec("ALTER TABLE p RENAME COLUMN a TO b");
  file_.db().Exec("ALTER TABLE p ADD COLUMN z TEXT");
  loader_.RefreshFromFile(p);
  EXPECT_EQ(file_.Uid("p", "b"), a);
  // Column z was unknown to the model, so it draws a new number.
  EXPECT_GT(file_.Uid("p", "z"), a);
  EXPECT_EQ(index_named("pa").uid, index);
  EXPECT_EQ(index_named("pa").fields.at(0).name, "b");
  EXPECT_EQ(index_named("pe").fields.at(0).name, "b + 1");
}

}  // namespace
}  // namespace dbupdate::dao
