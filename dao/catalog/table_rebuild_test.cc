/*
 * Runs rebuilds end to end: a change to the model leaves a table pending, FlushAll rebuilds it,
 * and SQL shows what the file then holds. The tests take both ways of replacing rows, through a
 * temporary table when there are some and under the table's own name when there are none. They
 * then cover a rebuild undone over a broken relation and the report of values lost in conversion.
 */
#include "dao/catalog/table_rebuild.h"

#include <gtest/gtest.h>

#include <vector>

#include "dao/catalog/catalog.h"
#include "tests/support/catalog_file.h"
#include "tests/support/error_from.h"

namespace dbupdate::dao {
namespace {

// The third row of t is deleted, so its counter (3) stands above its highest id (2); e is emptied
// with its counter at 2. The id of p is INT, not INTEGER, which makes it an ordinary column and no
// alias of the rowid.
constexpr const char* kSchema = R"sql(
CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a INT, b TEXT);
CREATE INDEX tb ON t (b);
CREATE TABLE log (what TEXT);
CREATE TRIGGER t_logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.b); END;
CREATE TABLE dbu_rebuild (x INT);
INSERT INTO dbu_rebuild VALUES (7);
INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y'), (3, 'z');
DELETE FROM t WHERE id = 3;
CREATE TABLE p (id INT PRIMARY KEY, n TEXT);
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT REFERENCES p (id));
INSERT INTO p VALUES (1, '5');
INSERT INTO c VALUES (10, 1);
CREATE TABLE e (id INTEGER PRIMARY KEY AUTOINCREMENT, a INT, b TEXT);
CREATE INDEX eb ON e (b);
CREATE TABLE elog (what TEXT);
CREATE TRIGGER e_logged AFTER INSERT ON e BEGIN INSERT INTO elog VALUES (new.b); END;
CREATE TABLE ec (id INTEGER PRIMARY KEY, eid INT REFERENCES e (id));
INSERT INTO e (a, b) VALUES (1, 'x'), (2, 'y');
DELETE FROM e;
DELETE FROM elog;
)sql";

class TableRebuildTest : public ::testing::Test {
 protected:
  testing::CatalogFile file_{kSchema};
  Catalog& catalog_ = file_.catalog();
};

TEST_F(TableRebuildTest, TheNewTableKeepsRowsIndexesTriggersAndCounter) {
  catalog_.field_changes().Move(file_.Table("t"), file_.Uid("t", "b"), 1);
  ASSERT_TRUE(file_.Table("t").pending);
  catalog_.FlushAll();
  EXPECT_FALSE(file_.Table("t").pending);
  EXPECT_EQ(file_.Text("SELECT group_concat(name) FROM pragma_table_info('t')"), "id,b,a");
  EXPECT_EQ(file_.Text("SELECT group_concat(id || b || a) FROM t"), "1x1,2y2");
  // The copied rows alone would leave the counter at 2; RestoreSequence raises it to max(2, 3) =
  // 3, so the next id is 4 and the deleted 3 is not used again.
  EXPECT_EQ(file_.Text("SELECT seq FROM sqlite_sequence WHERE name = 't'"), "3");
  EXPECT_EQ(file_.Text("SELECT count(*) FROM sqlite_schema WHERE name IN ('tb', 't_logged')"), "2");
  // The table that had the name the rebuild tries first is left as it was.
  EXPECT_EQ(file_.Text("SELECT group_concat(x) FROM dbu_rebuild"), "7");
  file_.db().Exec("INSERT INTO t (b, a) VALUES ('w', 4)");
  EXPECT_EQ(file_.Text("SELECT max(id) FROM t"), "4");
  // The x, y and z come from the schema's own inserts: triggers go back after the rows are copied,
  // so the copy logs nothing.
  EXPECT_EQ(file_.Text("SELECT group_concat(what) FROM log"), "x,y,z,w");
}

// A table without rows is made again under its own name: what it had
// besides rows must come through that way too.
TEST_F(TableRebuildTest, AnEmptyTableKeepsItsIndexesTriggersCounterAndReferences) {
  catalog_.field_changes().Move(file_.Table("e"), file_.Uid("e", "b"), 1);
  ASSERT_TRUE(file_.Table("e").pending);
  catalog_.FlushAll();
  EXPECT_FALSE(file_.Table("e").pending);
  EXPECT_EQ(file_.Text("SELECT group_concat(name) FROM pragma_table_info('e')"), "id,b,a");
  // Dropping e also deletes its row in sqlite_sequence, so RestoreSequence finds nothing to update
  // and inserts the 2 read beforehand.
  EXPECT_EQ(file_.Text("SELECT seq FROM sqlite_sequence WHERE name = 'e'"), "2");
  EXPECT_EQ(file_.Text("SELECT count(*) FROM sqlite_schema WHERE name IN ('eb', 'e_logged')"), "2");
  EXPECT_EQ(file_.Text("SELECT \"table\" FROM pragma_foreign_key_list('ec')"), "e");
  EXPECT_EQ(file_.Text("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'dbu_rebuild%'"), "1");
  file_.db().Exec("INSERT INTO e (b, a) VALUES ('w', 4)");
  EXPECT_EQ(file_.Text("SELECT group_concat(id || b || a) FROM e"), "3w4");
  EXPECT_EQ(file_.Text("SELECT group_concat(what) FROM elog"), "w");
}

TEST_F(TableRebuildTest, ARebuildThatLeavesRecordsWithoutTheirRelatedRecordIsUndone) {
  std::vector<ValueLoss> losses;
  catalog_.SetValueLossObserver([&](const ValueLoss& loss) { losses.push_back(loss); });
  // Copies n into id: the key would become 5 while row 10 of c still points to 1, one broken
  // reference where there was none.
  catalog_.CopyColumns(file_.Table("p"), {{file_.Uid("p", "n"), file_.Uid("p", "id")}});
  EXPECT_EQ(testing::ErrorNumberOf([&] { catalog_.FlushAll(); }), 3201);
  EXPECT_EQ(file_.Text("SELECT group_concat(id || ':' || n) FROM p"), "1:5");
  // The last underscore in the pattern needs one more character, so a leftover dbu_rebuild2 would
  // match but the schema's dbu_rebuild does not.
  EXPECT_EQ(file_.Text("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'dbu_rebuild_%'"), "0");
  EXPECT_EQ(catalog_.rows_copied(), 0);
  // Values that keep every record's related record rebuild as asked.
  file_.db().Exec("UPDATE p SET n = '1'");
  // The failed flush left p pending, so the same change is tried again. Its id now becomes 1,
  // which c refers to, and the undone attempt's row is not in the count.
  catalog_.FlushAll();
  EXPECT_FALSE(file_.Table("p").pending);
  EXPECT_EQ(catalog_.rows_copied(), 1);
  EXPECT_TRUE(losses.empty());
}

TEST_F(TableRebuildTest, ValuesAConversionLosesAreReportedOnceTheRebuildStands) {
  file_.db().Exec("INSERT INTO t (a, b) VALUES (5, 'seven'), (6, '8')");
  std::vector<ValueLoss> losses;
  catalog_.SetValueLossObserver([&](const ValueLoss& loss) { losses.push_back(loss); });
  catalog_.CopyColumns(file_.Table("t"), {{file_.Uid("t", "b"), file_.Uid("t", "a")}});
  EXPECT_TRUE(losses.empty()) << "nothing is converted before the rebuild";
  catalog_.FlushAll();
  EXPECT_EQ(file_.Text("SELECT group_concat(ifnull(a, '-')) FROM t"), "-,-,-,8");
  ASSERT_EQ(losses.size(), 1U);
  EXPECT_EQ(losses[0].table, "t");
  EXPECT_EQ(losses[0].field, "a");
  // The texts x, y and seven are no numbers and become null; '8' converts without loss.
  EXPECT_EQ(losses[0].nulled, 3);
  EXPECT_EQ(losses[0].cut, 0);
}

}  // namespace
}  // namespace dbupdate::dao
