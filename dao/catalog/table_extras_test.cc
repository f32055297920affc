/*
 * Checks how a table's settings reach MSysDbUpdate and how the triggers that enforce them reach
 * the schema. The fixture changes only the model in memory, Save carries it to the file, and the
 * tests read the outcome back with SQL or by inserting rows. Save has to run first, as the stored
 * statements say nothing of these settings.
 */
#include "dao/catalog/table_extras.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dao/catalog/catalog.h"
#include "dao/model/objects.h"
#include "tests/support/catalog_file.h"
#include "tests/support/error_from.h"

namespace dbupdate::dao {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE t (id INTEGER PRIMARY KEY, n INT, r TEXT);
CREATE INDEX tn ON t (n);
CREATE TABLE log (what TEXT);
CREATE TRIGGER t_logged AFTER INSERT ON t BEGIN INSERT INTO log VALUES (new.r); END;
INSERT INTO t VALUES (1, 5, NULL);
)sql";

class TableExtrasTest : public ::testing::Test {
 protected:
  TableExtrasTest() {
    TableSpec& spec = file_.Table("t").spec;
    for (auto& field : spec.fields) {
      if (field.name == "n") field.attributes |= dbAutoIncrField;
      if (field.name == "r") {
        field.required = true;
        // Row 1 already holds a null r, so the rule has to bind new rows and spare that one.
        field.nulls_kept = true;
        field.validation_text = "r is needed";
      }
    }
    Index("tn").required = true;
  }
  IndexSpec& Index(const std::string& name) {
    for (auto& index : file_.Table("t").spec.indexes) {
      if (index.name == name) return index;
    }
    throw std::logic_error("no index " + name);
  }
  std::string Settings() {
    // The subquery sorts the rows, so the joined text does not hang on the order in which Save
    // wrote them.
    return file_.Text(
        "SELECT group_concat(kind || '/' || object || '/' || name || '=' || value, ' ')"
        " FROM (SELECT * FROM MSysDbUpdate ORDER BY kind, name)");
  }

  testing::CatalogFile file_{kSchema};
  TableExtras extras_{file_.catalog()};
};

TEST_F(TableExtrasTest, SavedSettingsAndOwnTriggersKeepWhatTheStatementCannotSay) {
  extras_.Save(file_.Table("t"));
  EXPECT_EQ(Settings(),
            "field/t/AutoIncrement:n=1 field/t/Required:r=1 field/t/ValidationText:r=r is needed "
            "index/t/Required:tn=1");
  EXPECT_NE(file_.catalog().FindTable("MSysDbUpdate"), nullptr) << "shown once it is made";
  EXPECT_EQ(extras_.Triggers("t", "name", false), std::vector<std::string>{"t_logged"});
  EXPECT_EQ(extras_.Triggers("t", "name", true).size(), 3U);
  // The old null stays; a new one is refused and the field beside the key numbers rows.
  file_.db().Exec("INSERT INTO t (id, r) VALUES (2, 'b')");
  // The largest stored n is 5, in row 1, so the row inserted without one gets 6.
  EXPECT_EQ(file_.Text("SELECT n FROM t WHERE id = 2"), "6");
  EXPECT_NE(testing::ErrorNumberOf([&] { file_.db().Exec("INSERT INTO t (id) VALUES (3)"); }), 0);
  EXPECT_EQ(file_.Text("SELECT count(*) FROM t WHERE r IS NULL"), "1");
}

TEST_F(TableExtrasTest, APendingTableWaitsForItsRebuildForItsOwnTriggers) {
  extras_.Save(file_.Table("t"));
  // No column pairs are given, yet the table is now pending: after the second Save the three
  // triggers are gone until the rebuild.
  file_.catalog().CopyColumns(file_.Table("t"), {});
  extras_.Save(file_.Table("t"));
  EXPECT_TRUE(extras_.Triggers("t", "name", true).empty());
  EXPECT_EQ(extras_.Triggers("t", "sql", false).size(), 1U) << "the file's own trigger stays";
  // Settings are written afresh: one that no longer holds goes.
  Index("tn").required = false;
  extras_.Save(file_.Table("t"));
  EXPECT_EQ(file_.Text("SELECT count(*) FROM MSysDbUpdate WHERE kind = 'index'"), "0");
  file_.catalog().FlushAll();
  // KeepNulls finds row 1's null r again, so nulls_kept is still set when the rebuild writes the
  // triggers back; tn's lost setting leaves their count unchanged.
  EXPECT_EQ(extras_.Triggers("t", "name", true).size(), 3U);
}

}  // namespace
}  // namespace dbupdate::dao
