#include "dao/catalog/index_changes.h"

#include <gtest/gtest.h>

#include <memory>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// The refusals depend on these rows: t.a and loose.x hold 1 twice, t.n and loose.y hold a Null. In
// k, x holds 1 and 2, so it can become a key.
constexpr const char* kSchema = R"sql(
CREATE TABLE t (id INTEGER PRIMARY KEY, a INT, b TEXT, n INT);
CREATE INDEX ta ON t (a);
CREATE TABLE loose (x INT, y INT);
CREATE TABLE k (x INT, y INT);
INSERT INTO k VALUES (1, 1), (2, 1);
INSERT INTO t VALUES (1, 1, 'x', NULL), (2, 1, 'y', 5);
INSERT INTO loose VALUES (1, NULL), (1, 2);
)sql";

IndexSpec Index(const std::string& name, std::vector<std::string> fields, bool primary = false,
                bool unique = false) {
  IndexSpec index;
  index.name = name;
  index.primary = primary;
  index.unique = unique;
  for (auto& field : fields) index.fields.push_back({std::move(field), false, "", false});
  return index;
}

class IndexChangesTest : public ::testing::Test {
 protected:
  IndexChangesTest() : db_(Connection::Open(dir_.File("i.db"), OpenMode::kCreate)) {
    db_->Exec(kSchema);
    catalog_ = std::make_unique<Catalog>(*db_);
  }
  std::string Schema() {
    // Indexes SQLite makes by itself have no sql text, and group_concat skips them.
    auto stmt = db_->Prepare("SELECT group_concat(sql, ';') FROM sqlite_schema");
    stmt.Step();
    return stmt.Text(0);
  }
  int64_t Count(const std::string& sql) {
    auto stmt = db_->Prepare(sql);
    stmt.Step();
    return stmt.Int(0);
  }
  TableState& Table(const std::string& name) { return *catalog_->FindTable(name); }
  IndexChanges& changes() { return catalog_->index_changes(); }

  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
  std::unique_ptr<Catalog> catalog_;
};

struct Refusal {
  const char* table;
  IndexSpec index;
  int32_t number;
};

TEST_F(IndexChangesTest, ARefusedIndexLeavesFileAndModelAsTheyWere) {
  IndexSpec partial_key = Index("pk", {"x"}, true);
  // Column x also holds duplicates, but CheckNew refuses the condition before any rows are
  // searched, so the number is 3219 and not 3022.
  partial_key.where = "x > 0";
  IndexSpec required = Index("req", {"n"});
  required.required = true;
  const Refusal refusals[] = {
      {"t", Index("TA", {"b"}), 3284},
      {"t", Index("e", {}), 3264},
      {"t", Index("m", {"missing"}), 3265},
      {"t", Index("twice", {"a", "a"}), 3191},
      {"t", Index("second", {"a"}, true), 3283},
      {"loose", partial_key, 3219},
      {"loose", Index("nulls", {"y"}, true), 3058},
      {"t", required, 3058},
      {"t", Index("dup", {"a"}, false, true), 3022},
      {"loose", Index("dupkey", {"x"}, true), 3022},
  };
  // Taken once for all cases: anything a refused index left in the file would fail the cases after
  // it too.
  const std::string schema = Schema();
  for (const auto& refusal : refusals) {
    const std::size_t indexes = Table(refusal.table).spec.indexes.size();
    try {
      changes().Append(Table(refusal.table), refusal.index);
      ADD_FAILURE() << refusal.index.name << " was appended";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), refusal.number)
          << refusal.index.name << ": " << error.description();
    }
    EXPECT_EQ(Table(refusal.table).spec.indexes.size(), indexes) << refusal.index.name;
    EXPECT_FALSE(Table(refusal.table).pending) << refusal.index.name;
    EXPECT_EQ(Schema(), schema) << refusal.index.name;
  }
}

TEST_F(IndexChangesTest, AnOrdinaryIndexIsMadeInPlaceWidenedAndDropped) {
  const int64_t uid = changes().Append(Table("t"), Index("tb", {"b"}));
  EXPECT_FALSE(Table("t").pending);
  EXPECT_EQ(Count("SELECT count(*) FROM pragma_index_info('tb')"), 1);
  changes().AppendField(Table("t"), uid, {"n", true, "", false});
  EXPECT_EQ(FindIndex(Table("t").spec, "tb")->fields.size(), 2u);
  // index_xinfo also lists the rowid that ends each entry, with key 0, so the filter drops it. Of
  // b and n, n alone is descending, which gives 1.
  EXPECT_EQ(Count("SELECT count(*) FROM pragma_index_xinfo('tb') WHERE key AND desc"), 1);
  changes().Delete(Table("t"), "tb");
  EXPECT_EQ(Count("SELECT count(*) FROM sqlite_schema WHERE name = 'tb'"), 0);
  EXPECT_EQ(FindIndex(Table("t").spec, "tb"), nullptr);
  try {
    changes().Delete(Table("t"), "tb");
    ADD_FAILURE() << "deleted twice";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 3265);
  }
}

TEST_F(IndexChangesTest, AnIndexMayBeNamedWithTheEmptyName) {
  changes().Append(Table("t"), Index("", {"b"}));
  EXPECT_EQ(Count("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ''"), 1);
  EXPECT_NE(FindIndex(Table("t").spec, ""), nullptr);
  changes().Delete(Table("t"), "");
  EXPECT_EQ(Count("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ''"), 0);
}

TEST_F(IndexChangesTest, ANewKeyIsMadeByTheTablesRebuildAtOnce) {
  // k holds rows, so Append doesn't let the key wait but rebuilds the table now; sorting x finds 1
  // and 2, no duplicates.
  changes().Append(Table("k"), Index("PrimaryKey", {"x"}, true));
  EXPECT_FALSE(Table("k").pending);
  // pk is the column's place in the key, counted from 1, and 0 for a column outside it.
  EXPECT_EQ(Count("SELECT count(*) FROM pragma_table_info('k') WHERE name = 'x' AND pk = 1"), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM k"), 2);
  EXPECT_TRUE(FindField(Table("k").spec, "x")->required);
}

}  // namespace
}  // namespace dbupdate::dao
