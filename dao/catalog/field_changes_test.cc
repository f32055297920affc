/*
 * Runs the field operations against a real database in a temporary directory and compares two
 * views after them: the catalogue's model, with its pending flag, and the columns SQLite itself
 * reports. One test covers refusals and the other the choice between in-place change and rebuild.
 */
#include "dao/catalog/field_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/model/objects.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Index pa makes field a undeletable, and the reference from c does the same for id, which gives
// the two refusals with 3280 separate causes.
constexpr const char* kSchema = R"sql(
CREATE TABLE p (id INTEGER PRIMARY KEY, a INT, b TEXT);
CREATE INDEX pa ON p (a);
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT REFERENCES p (id));
INSERT INTO p VALUES (1, NULL, 'x'), (2, 2, 'y');
)sql";

FieldSpec Field(const std::string& name, int16_t type = dbLong) {
  FieldSpec field;
  field.name = name;
  field.type = type;
  return field;
}

// Members are destroyed in reverse order, so the catalogue goes before the connection it was built
// on, and the connection before the directory holding its file.
class FieldChangesTest : public ::testing::Test {
 protected:
  FieldChangesTest() : db_(Connection::Open(dir_.File("f.db"), OpenMode::kCreate)) {
    // The tables must exist before the Catalog is built, as the tests look them up in it straight
    // away.
    db_->Exec(kSchema);
    catalog_ = std::make_unique<Catalog>(*db_);
  }
  // Asks the file, not the model, so while a table is pending this still gives the old columns.
  std::string Columns(const std::string& table) {
    auto stmt = db_->Prepare("SELECT group_concat(name, ',') FROM pragma_table_info(?1)");
    stmt.BindText(1, table);
    stmt.Step();
    return stmt.Text(0);
  }
  // Returns 0 when nothing was thrown, which matches none of the expected numbers, so a missing
  // refusal fails the test. Exceptions other than Error pass through.
  int32_t ErrorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const Error& error) {
      return error.number();
    }
    return 0;
  }
  TableState& P() { return *catalog_->FindTable("p"); }
  // The name must exist, as the result of FindField is used without a null check.
  int64_t Uid(const std::string& name) { return FindField(P().spec, name)->uid; }
  FieldChanges& changes() { return catalog_->field_changes(); }

  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
  std::unique_ptr<Catalog> catalog_;
};

TEST_F(FieldChangesTest, ARefusedChangeLeavesFileAndModelAsTheyWere) {
  // A copy that keeps the uid of id, so Change finds the real field and sees only Required differ.
  FieldSpec key_optional = *FindField(P().spec, "id");
  key_optional.required = false;
  const struct {
    const char* name;
    std::function<void()> call;
    int32_t number;
  } refusals[] = {
      {"append without a name", [&] { changes().Append(P(), Field("")); }, 3125},
      {"append a name taken in another case", [&] { changes().Append(P(), Field("A")); }, 3191},
      {"append a type the model does not know", [&] { changes().Append(P(), Field("n", 14)); },
       3259},
      {"delete a missing field", [&] { changes().Delete(P(), "missing"); }, 3265},
      {"delete an indexed field", [&] { changes().Delete(P(), "a"); }, 3280},
      {"delete a field of a relation", [&] { changes().Delete(P(), "id"); }, 3280},
      {"rename onto another field", [&] { changes().Rename(P(), Uid("a"), "B"); }, 3191},
      {"rename to no name", [&] { changes().Rename(P(), Uid("a"), ""); }, 3125},
      {"clear Required of a key field", [&] { changes().Change(P(), key_optional); }, 3057},
  };
  const std::string columns = Columns("p");
  // The cases share one fixture, so the state is checked after each of them and a trace left by
  // one refusal is reported under its own name.
  for (const auto& refusal : refusals) {
    EXPECT_EQ(ErrorOf(refusal.call), refusal.number) << refusal.name;
    EXPECT_EQ(P().spec.fields.size(), 3u) << refusal.name;
    EXPECT_FALSE(P().pending) << refusal.name;
    EXPECT_EQ(Columns("p"), columns) << refusal.name;
  }
}

TEST_F(FieldChangesTest, SqliteDoesInPlaceWhatItCanAndARebuildTheRest) {
  changes().Append(P(), Field("n"));
  EXPECT_FALSE(P().pending);
  EXPECT_EQ(Columns("p"), "id,a,b,n");
  changes().Rename(P(), Uid("n"), "m");
  EXPECT_FALSE(P().pending);
  EXPECT_EQ(Columns("p"), "id,a,b,m");
  changes().Delete(P(), "m");
  EXPECT_FALSE(P().pending);
  EXPECT_EQ(Columns("p"), "id,a,b");
  // A place other than the end takes the table's rebuild.
  changes().Move(P(), Uid("b"), 1);
  EXPECT_TRUE(P().pending);
  // The move has so far changed only the model; the flush performs the rebuild that brings the new
  // order to the file.
  catalog_->FlushAll();
  EXPECT_EQ(Columns("p"), "id,b,a");
}

}  // namespace
}  // namespace dbupdate::dao
