/*
 * Checks tables that wait for their rebuild against a small SQLite file, comparing the rows read
 * through RowSource with those still stored. The tests edit or copy fills and then read both
 * sides, so a change that reached the file too early would show. The last test goes on to
 * deletions, where the table either keeps waiting or is rebuilt on the way.
 */
#include "dao/catalog/pending_tables.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dao/catalog/catalog.h"
#include "dao/model/objects.h"
#include "tests/support/catalog_file.h"
#include "tests/support/error_from.h"

namespace dbupdate::dao {
namespace {

// The nulls are spread so that each deletion has its own count: c is null in row 2 only, b in row
// 3 only. Of b's texts, '10' converts to a number and 'y' does not.
constexpr const char* kSchema = R"sql(
CREATE TABLE t (id INTEGER PRIMARY KEY, a INT DEFAULT 4, b TEXT, c TEXT);
INSERT INTO t VALUES (1, 1, '10', 'x'), (2, NULL, 'y', NULL), (3, 3, NULL, 'z');
)sql";

// Every row of the table as the model shows it, "-" for null.
std::string Rows(testing::CatalogFile& file, const PendingTables& pending, const TableState& t) {
  // Each column needs its ifnull: in SQLite a null operand makes the whole concatenation null, and
  // group_concat leaves nulls out, so a row with one null would vanish from the result.
  return file.Text(
      "SELECT group_concat(ifnull(id, '-') || ':' || ifnull(a, '-') || ':' || ifnull(b, '-') || "
      "':' || ifnull(c, '-'), ' ') FROM " +
      pending.RowSource(t));
}

class PendingTablesTest : public ::testing::Test {
 protected:
  std::string Rows(const TableState& table) { return dao::Rows(file_, pending_, table); }
  // The reference points into the table's own field list, so it holds only while that list is not
  // resized.
  const FieldSpec& Field(const std::string& name) {
    for (const auto& field : file_.Table("t").spec.fields) {
      if (field.name == name) return field;
    }
    throw std::logic_error("no field " + name);
  }

  testing::CatalogFile file_{kSchema};
  PendingTables pending_{file_.catalog()};
};

TEST_F(PendingTablesTest, AMarkedTableReadsAsItIsStoredUntilItsFillsChange) {
  TableState& t = file_.Table("t");
  const std::string stored = Rows(t);
  EXPECT_EQ(pending_.RowSource(t), "\"t\"");
  pending_.Mark(t);
  ASSERT_TRUE(t.pending);
  EXPECT_EQ(Rows(t), stored);
  // A field without a fill reads as its default, or null without one.
  const struct {
    const char* field;
    const char* fill;
  } cases[] = {{"a", "(4)"}, {"b", "NULL"}, {"c", "\"c\""}};
  // Without its fill, a reads 4 in all three rows, even where 1 or 3 is stored: the default
  // replaces the column and does not merely stand in for its nulls.
  t.fills.erase(Field("a").uid);
  t.fills.erase(Field("b").uid);
  for (const auto& c : cases) EXPECT_EQ(pending_.Fill(t, Field(c.field)), c.fill) << c.field;
  EXPECT_EQ(Rows(t), "1:4:-:x 2:4:-:- 3:4:-:z");
  EXPECT_EQ(file_.Text("SELECT group_concat(ifnull(a, '-')) FROM t"), "1,-,3");
  // Marking again keeps the fills as they are.
  pending_.Mark(t);
  EXPECT_EQ(Rows(t), "1:4:-:x 2:4:-:- 3:4:-:z");
}

TEST_F(PendingTablesTest, CopiedColumnsReadConvertedWhileTheStoredRowsStay) {
  TableState& t = file_.Table("t");
  // The 3 returned counts the stored rows, not the values converted: only '10' arrives in a as a
  // number, while 'y' and the null of row 3 both read as null.
  EXPECT_EQ(pending_.CopyColumns(t, {{Field("b").uid, Field("a").uid}}), 3);
  EXPECT_EQ(Rows(t), "1:10:10:x 2:-:y:- 3:-:-:z");
  EXPECT_EQ(file_.Text("SELECT group_concat(ifnull(a, '-')) FROM t"), "1,-,3");
  // A copy naming a field the table lacks changes no fill.
  EXPECT_EQ(testing::ErrorNumberOf([&] {
              // CopyColumns gathers all its new fills before it assigns the first, so failing on
              // an unknown uid leaves the earlier copy from b to a in place.
              pending_.CopyColumns(t, {{Field("c").uid, 999}});
            }),
            3265);
  EXPECT_EQ(Rows(t), "1:10:10:x 2:-:y:- 3:-:-:z");
}

TEST(PendingTables, DeletingNullsRebuildsFirstOnlyWhereAFieldIsNoStoredColumn) {
  const struct {
    const char* name;
    bool copy_b_to_a;
    const char* field;
    int64_t deleted;
    bool still_pending;
    const char* left;
  } cases[] = {
      {"a stored column as it is", false, "c", 1, true, "1:1:10:x 3:3:-:z"},
      {"a field filled from another", true, "a", 2, false, "1:10:10:x"},
  };
  // Deleting by c works on the stored column, removes row 2 and leaves the table waiting. Once a
  // is filled by a conversion, no stored column holds its values, so the table is rebuilt first;
  // then a is null in rows 2 and 3, and both go.
  for (const auto& c : cases) {
    testing::CatalogFile file(kSchema);
    PendingTables pending(file.catalog());
    TableState& t = file.Table("t");
    pending.Mark(t);
    if (c.copy_b_to_a) pending.CopyColumns(t, {{file.Uid("t", "b"), file.Uid("t", "a")}});
    EXPECT_EQ(pending.DeleteRowsWithNull(t, {c.field}, "test"), c.deleted) << c.name;
    EXPECT_EQ(t.pending, c.still_pending) << c.name;
    EXPECT_EQ(Rows(file, pending, t), c.left) << c.name;
  }
}

}  // namespace
}  // namespace dbupdate::dao
