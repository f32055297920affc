/*
 * Drives the catalogue through the objects a caller uses, mostly on files made by raw SQL, and
 * then asks SQLite what the file holds. The usual course is to open a file, change fields, indexes
 * or relations, close it so that waiting rebuilds are written, and open it again: what a second
 * connection reads has truly been stored. Refusals are compared by error number. Many tests that
 * go through several cases delete the file or take a new path for each, so that no case sees
 * another's rows.
 */
#include "dao/catalog/catalog.h"

#include <gtest/gtest.h>

#include <functional>

#include "dao/sqlite/database.h"
#include "dao/storage/file_format.h"
#include "tests/support/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Gives each test a directory and one file path of its own; tests with several cases may point
// path_ elsewhere. dir_ stands before path_ because the path is built from it.
class CatalogTest : public ::testing::Test {
 protected:
  std::shared_ptr<SqliteDatabase> Open(const std::string& setup = "") {
    // The setup runs over a connection of its own, as another program would write the file, and
    // the database is then attached to a second one that reads the finished schema.
    if (!setup.empty()) Connection::Open(path_, OpenMode::kCreate)->Exec(setup);
    return SqliteDatabase::Attach(Connection::Open(path_, OpenMode::kCreate));
  }
  // Gives the first column of the first row without asking whether there is a row, so the query
  // must be one that yields one, such as count(*) or a lookup of a row known to exist.
  int64_t Scalar(SqliteDatabase& db, const std::string& sql) {
    auto stmt = db.connection().Prepare(sql);
    stmt.Step();
    return stmt.Int(0);
  }
  testing::TempDir dir_;
  std::string path_ = dir_.File("test.db");
};

// Zero stands for a call that raised no Error. Exceptions of other types pass through and fail the
// test, and an Error with an empty description fails it here.
int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    EXPECT_FALSE(error.description().empty());
    return error.number();
  }
  return 0;
}

// Rows chosen so that refusals have a cause: code 'b' occurs twice in p, so a unique index on it
// fails; loose.a holds a null, so it cannot become a key; loose.a otherwise holds only 1, which
// p.id has, so a relation between them holds until an orphan is added. The three rows each in p
// and c are counted afterwards.
constexpr const char* kShop = R"sql(
CREATE TABLE p (id INTEGER NOT NULL, code TEXT, note TEXT, CONSTRAINT "PrimaryKey" PRIMARY KEY (id));
CREATE TABLE c (cid INTEGER PRIMARY KEY, pid INT, CONSTRAINT pc FOREIGN KEY (pid) REFERENCES p (id) ON DELETE CASCADE);
CREATE INDEX pc ON c (pid);
CREATE TABLE loose (a INT, b TEXT);
INSERT INTO p VALUES (1, 'a', NULL), (2, 'b', 'x'), (3, 'b', NULL);
INSERT INTO c VALUES (10, 1), (11, 2), (12, NULL);
INSERT INTO loose VALUES (NULL, 'n'), (1, 'one'), (1, 'uno');
)sql";

struct Condition {
  const char* name;
  int32_t number;
  std::function<void(SqliteDatabase&)> provoke;
};

// Builds the index without appending it, so what the table refuses shows at the caller's Append.
std::shared_ptr<Index> NewIndex(TableDef& table, const std::string& name,
                                const std::vector<std::string>& fields, bool primary, bool unique) {
  auto index = table.CreateIndex(name);
  index->SetPrimary(primary);
  index->SetUnique(unique);
  for (const auto& field : fields) index->Fields().Append(index->CreateField(field));
  return index;
}

std::shared_ptr<Relation> NewRelation(SqliteDatabase& db, const std::string& name,
                                      const std::string& table, const std::string& foreign,
                                      const std::string& field, const std::string& foreign_field) {
  auto relation = db.CreateRelation(name, table, foreign, 0);
  auto pair = relation->CreateField(field);
  pair->SetForeignName(foreign_field);
  relation->Fields().Append(pair);
  return relation;
}

// Each call that a file's state refuses, with the number it fails with.
std::vector<Condition> RefusedCalls() {
  return {
      {"null in a new key", 3058,
       [](SqliteDatabase& db) {
         auto t = db.TableDefs().Item("loose");
         t->Indexes().Append(NewIndex(*t, "PrimaryKey", {"a"}, true, true));
       }},
      {"duplicate in a new key", 3022,
       [](SqliteDatabase& db) {
         auto t = db.TableDefs().Item("p");
         t->Indexes().Append(NewIndex(*t, "ByCode", {"code"}, false, true));
       }},
      {"records break a new relation", 3201,
       [](SqliteDatabase& db) {
         // Value 9 is in no row of p; without this row the relation would be accepted.
         db.connection().Exec("INSERT INTO loose VALUES (9, 'orphan')");
         db.Relations().Append(NewRelation(db, "ploose", "p", "loose", "id", "a"));
       }},
      {"field in an index", 3280,
       [](SqliteDatabase& db) { db.TableDefs().Item("c")->Fields().Delete("pid"); }},
      {"index used by a relation", 3281,
       [](SqliteDatabase& db) { db.TableDefs().Item("c")->Indexes().Delete("pc"); }},
      {"index named like the relation", 3284,
       [](SqliteDatabase& db) {
         // The relation would need an index of its own name, and that name is looked for in the
         // primary table as well as in the foreign one.
         auto t = db.TableDefs().Item("p");
         t->Indexes().Append(NewIndex(*t, "pcode", {"code"}, false, false));
         db.Relations().Append(NewRelation(db, "pcode", "p", "loose", "id", "a"));
       }},
      {"no unique index on the referenced fields", 3609,
       [](SqliteDatabase& db) {
         db.Relations().Append(NewRelation(db, "bycode", "p", "loose", "code", "b"));
       }},
      {"absent name", 3265, [](SqliteDatabase& db) { db.TableDefs().Item("nothing"); }},
      {"table exists", 3010,
       [](SqliteDatabase& db) {
         auto t = db.CreateTableDef("P");
         t->Fields().Append(t->CreateField("x", dbLong));
         db.TableDefs().Append(t);
       }},
      {"field defined twice", 3191,
       [](SqliteDatabase& db) {
         auto t = db.TableDefs().Item("p");
         t->Fields().Append(t->CreateField("CODE", dbText, 10));
       }},
      {"relation exists", 3012,
       [](SqliteDatabase& db) {
         db.Relations().Append(NewRelation(db, "pc", "p", "loose", "id", "a"));
       }},
      {"type of an appended field", 3219,
       [](SqliteDatabase& db) {
         db.TableDefs().Item("p")->Fields().Item("code")->SetType(dbLong);
       }},
      {"unvalidated default", 3075,
       [](SqliteDatabase& db) {
         // The text would close an expression and start a statement of its own; it is refused as a
         // default before it can get into the table's SQL.
         db.TableDefs().Item("p")->Fields().Item("note")->SetDefaultValue(
             Value("1); DROP TABLE c; --"));
       }},
  };
}

TEST_F(CatalogTest, EachConditionComesAtItsCall) {
  for (const auto& condition : RefusedCalls()) {
    SCOPED_TRACE(condition.name);
    // A case may have changed the file before its refusal, as the one that writes an orphan does,
    // so the next starts from nothing.
    std::filesystem::remove(path_);
    auto db = Open(kShop);
    EXPECT_EQ(ErrorOf([&] { condition.provoke(*db); }), condition.number);
    db->Close();
    auto check = Open();
    EXPECT_EQ(Scalar(*check, "SELECT count(*) FROM c"), 3);
    EXPECT_EQ(Scalar(*check, "SELECT count(*) FROM p"), 3);
  }
}

// Only the appending is refused: opening the file of format 1 and building the table in memory
// both pass.
TEST_F(CatalogTest, OlderFormatRefusesANewTable) {
  CreateDatabaseOfFormat(path_, 1);
  auto db = Open();
  auto t = db->CreateTableDef("t");
  t->Fields().Append(t->CreateField("x", dbLong));
  EXPECT_EQ(ErrorOf([&] { db->TableDefs().Append(t); }), 3310);
}

// In the run's transaction a new table is written to the file only once it
// is needed: until then every use must find it as though it were there.
struct NewTableUse {
  // A row count of -1 marks the case that leaves no table to count.
  const char* name;
  std::function<void(SqliteDatabase&)> use;
  const char* tables_after;  // user tables of the committed file but "keep"
  int64_t rows_after;
};

TEST_F(CatalogTest, ANewTableServesEveryUseBeforeItIsWritten) {
  const NewTableUse uses[] = {
      {"counted",
       [](SqliteDatabase& db) {
         EXPECT_EQ(db.CountRows("n"), 0);
         EXPECT_EQ(db.CountValues("n", "x"), 0);
       },
       "n", 0},
      {"keyed and indexed",
       [](SqliteDatabase& db) {
         auto t = db.TableDefs().Item("n");
         t->Indexes().Append(NewIndex(*t, "PrimaryKey", {"x"}, true, true));
         t->Indexes().Append(NewIndex(*t, "ByY", {"y"}, false, false));
       },
       "n", 0},
      {"written to",
       [](SqliteDatabase& db) {
         // Raw SQL knows only the file, so the waiting table has to be written before the insert.
         db.FlushTable("n");
         db.connection().Exec("INSERT INTO n (x, y) VALUES (5, 'a')");
         EXPECT_EQ(db.OpenRecordset("n")->RecordCount(), 1);
       },
       "n", 1},
      {"renamed", [](SqliteDatabase& db) { db.TableDefs().Item("n")->SetName("m"); }, "m", 0},
      {"deleted", [](SqliteDatabase& db) { db.TableDefs().Delete("n"); }, "", -1},
  };
  for (const auto& c : uses) {
    SCOPED_TRACE(c.name);
    path_ = dir_.File(std::string(c.name) + ".db");
    auto db = Open("CREATE TABLE keep (a INT);");
    db->BeginTransaction();
    auto t = db->CreateTableDef("n");
    t->Fields().Append(t->CreateField("x", dbLong));
    t->Fields().Append(t->CreateField("y", dbText, 20));
    db->TableDefs().Append(t);
    c.use(*db);
    db->CommitTransaction();
    // group_concat over no rows is NULL, which coalesce turns into the empty text expected after
    // the deletion.
    auto names = db->connection().Prepare(
        "SELECT coalesce(group_concat(name), '') FROM sqlite_schema WHERE type = 'table'"
        " AND name NOT IN ('keep', 'MSysDbUpdate')");
    names.Step();
    EXPECT_EQ(names.Text(0), c.tables_after);
    if (c.rows_after >= 0) {
      EXPECT_EQ(Scalar(*db, std::string("SELECT count(*) FROM ") + c.tables_after), c.rows_after);
    }
  }
}

// The key is appended after the table, so the rollback has to undo a change made to a table that
// is itself new. Both sides are asked: the model no longer finds n, and sqlite_schema has no row
// for it.
TEST_F(CatalogTest, ANewTableOfARolledBackRunLeavesNoTrace) {
  auto db = Open("CREATE TABLE keep (a INT);");
  db->BeginTransaction();
  auto t = db->CreateTableDef("n");
  t->Fields().Append(t->CreateField("x", dbLong));
  db->TableDefs().Append(t);
  t->Indexes().Append(NewIndex(*t, "PrimaryKey", {"x"}, true, true));
  db->RollbackTransaction();
  EXPECT_EQ(ErrorOf([&] { db->TableDefs().Item("n"); }), 3265);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM sqlite_schema WHERE name = 'n'"), 0);
}

// An index takes its own name in the file unless something there, or a
// table or index of the run still waiting to be written, has it already
// (without regard to case); then the name is made from its table's, and
// numbered when the table is written.
struct IndexNameCase {
  const char* name;
  std::function<void(SqliteDatabase&)> steps;
  const char* index_names;  // of the committed file, by name: "index on table"
};

std::shared_ptr<TableDef> AppendNewTable(SqliteDatabase& db, const std::string& name) {
  auto t = db.CreateTableDef(name);
  t->Fields().Append(t->CreateField("x", dbLong));
  db.TableDefs().Append(t);
  return t;
}

void AppendNewIndex(SqliteDatabase& db, const std::string& table, const std::string& name) {
  auto t = db.TableDefs().Item(table);
  t->Indexes().Append(NewIndex(*t, name, {"x"}, false, false));
}

TEST_F(CatalogTest, AnIndexAvoidsEveryNameTakenAndOnlyThose) {
  const IndexNameCase cases[] = {
      {"an index of a new table",
       [](SqliteDatabase& db) {
         AppendNewTable(db, "A");
         AppendNewIndex(db, "A", "ByX");
         // Same letters as ByX of A, so it becomes "byx (keep)". ByX comes first in the expected
         // text because capitals sort before small letters in SQLite's default order.
         AppendNewIndex(db, "keep", "byx");
       },
       "ByX on A, byx (keep) on keep, keptx on keep"},
      {"a new table",
       [](SqliteDatabase& db) {
         // Tables and indexes share one set of names in SQLite, so a waiting table blocks an index
         // too.
         AppendNewTable(db, "Idx");
         AppendNewIndex(db, "keep", "IDX");
       },
       "IDX (keep) on keep, keptx on keep"},
      {"an index of the file",
       [](SqliteDatabase& db) {
         AppendNewTable(db, "B");
         AppendNewIndex(db, "B", "KEPTX");
       },
       "KEPTX (B) 2 on B, keptx on keep"},
      {"an index deleted before",
       [](SqliteDatabase& db) {
         AppendNewTable(db, "A");
         AppendNewIndex(db, "A", "ByX");
         // The deletion frees the name within the same transaction, so keep's index gets it
         // without an addition.
         db.TableDefs().Item("A")->Indexes().Delete("ByX");
         AppendNewIndex(db, "keep", "ByX");
       },
       "ByX on keep, keptx on keep"},
      {"a table renamed before",
       [](SqliteDatabase& db) {
         AppendNewTable(db, "Old");
         // The rename frees Old and takes Gone, hence one plain name and one made from the
         // table's.
         db.TableDefs().Item("Old")->SetName("Gone");
         AppendNewIndex(db, "keep", "old");
         AppendNewIndex(db, "keep", "gone");
       },
       "gone (keep) on keep, keptx on keep, old on keep"},
      {"an index refused before",
       [](SqliteDatabase& db) {
         auto keep = db.TableDefs().Item("keep");
         // The table keep holds 1 twice, so the unique index fails; a refused index must not go on
         // holding its name.
         EXPECT_EQ(
             ErrorOf([&] { keep->Indexes().Append(NewIndex(*keep, "Once", {"x"}, false, true)); }),
             3022);
         AppendNewIndex(db, "keep", "once");
       },
       "keptx on keep, once on keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path_ = dir_.File(std::string(c.name) + ".db");
    testing::RunShell(path_,
                      "CREATE TABLE keep (x INT); CREATE INDEX keptx ON keep (x);"
                      " INSERT INTO keep VALUES (1), (1);");
    auto db = Open();
    db->BeginTransaction();
    c.steps(*db);
    db->CommitTransaction();
    // Indexes that SQLite makes for constraints have no sql and are left out.
    auto names = db->connection().Prepare(
        "SELECT group_concat(name || ' on ' || tbl_name, ', ') FROM (SELECT name, tbl_name FROM"
        " sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)");
    names.Step();
    EXPECT_EQ(names.Text(0), c.index_names);
  }
}

// A table's foreign keys follow its relations through every change, so
// its rebuild writes them as they then are.
TEST_F(CatalogTest, ARebuildWritesTheKeysTheRelationsThenHave) {
  // C and D are first written with their keys, then changed again. C is renamed and rebuilt, and
  // must still refer to P; D loses its relation within the transaction and must come out of its
  // rebuild with no key.
  auto db = Open();
  db->BeginTransaction();
  for (const char* name : {"P", "C", "D"}) {
    auto t = AppendNewTable(*db, name);
    t->Indexes().Append(NewIndex(*t, "PrimaryKey", {"x"}, true, true));
  }
  db->TableDefs().Item("C")->Fields().Append(db->TableDefs().Item("C")->CreateField("p", dbLong));
  db->TableDefs().Item("D")->Fields().Append(db->TableDefs().Item("D")->CreateField("p", dbLong));
  db->Relations().Append(NewRelation(*db, "PC", "P", "C", "x", "p"));
  db->Relations().Append(NewRelation(*db, "PD", "P", "D", "x", "p"));
  db->FlushTable("C");
  db->FlushTable("D");
  db->TableDefs().Item("C")->SetName("Renamed");
  db->TableDefs().Item("Renamed")->Fields().Item("p")->SetValidationRule("\"p\" > 0");
  db->FlushTable("Renamed");
  db->Relations().Delete("PD");
  db->TableDefs().Item("D")->Fields().Item("p")->SetValidationRule("\"p\" > 0");
  db->CommitTransaction();
  EXPECT_EQ(Scalar(*db,
                   "SELECT count(*) FROM pragma_foreign_key_list('Renamed')"
                   " WHERE \"table\" = 'P'"),
            1);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM pragma_foreign_key_list('D')"), 0);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM sqlite_schema WHERE sql LIKE '%CHECK%'"), 2);
}

// Everything that hangs on parent: a child with cascades, two triggers and a view. Row 3 is
// deleted, so the counter stands at 3 while the highest id is 2. The setup's own triggers write to
// log, which is emptied last, so a row found there right after the rebuild would come from the
// rebuild.
constexpr const char* kDependants = R"sql(
CREATE TABLE parent (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);
CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INT REFERENCES parent (id) ON DELETE CASCADE ON UPDATE CASCADE);
CREATE TABLE log (what TEXT);
CREATE TRIGGER parent_insert AFTER INSERT ON parent BEGIN INSERT INTO log VALUES ('insert ' || new.name); END;
CREATE TRIGGER parent_delete AFTER DELETE ON parent BEGIN INSERT INTO log VALUES ('delete'); END;
CREATE VIEW named AS SELECT p.name, c.id FROM parent p JOIN child c ON c.parent_id = p.id;
INSERT INTO parent (name) VALUES ('a'), ('b'), ('c');
DELETE FROM parent WHERE id = 3;
INSERT INTO child VALUES (1, 1), (2, 1), (3, 2);
DELETE FROM log;
)sql";

// Making name required and giving it a rule forces parent to be replaced by a new table. What
// refers to it has to survive that and go on working, which the insert and the delete at the end
// try out.
TEST_F(CatalogTest, RebuildKeepsDependantsAndOtherRows) {
  {
    auto db = Open(kDependants);
    auto parent = db->TableDefs().Item("parent");
    parent->Fields().Item("name")->SetValidationRule("length(\"name\") < 10");
    parent->Fields().Item("name")->SetRequired(true);
    db->Close();
  }
  auto db = Open();
  auto& connection = db->connection();
  EXPECT_EQ(db->TableDefs().Item("parent")->Fields().Item("name")->ValidationRule(),
            "length(\"name\") < 10");
  EXPECT_TRUE(db->TableDefs().Item("parent")->Fields().Item("name")->Required());
  // Dropping a parent table counts as deleting its rows when foreign keys are on; a cascade then
  // would have emptied child.
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM child"), 3);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM log"), 0);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM named"), 3);
  EXPECT_EQ(Scalar(*db, "SELECT seq FROM sqlite_sequence WHERE name = 'parent'"), 3);
  EXPECT_FALSE(connection.Prepare("PRAGMA foreign_key_check").Step());
  EXPECT_EQ(db->Relations().Count(), 1);
  connection.Exec("INSERT INTO parent (name) VALUES ('d')");
  // 4 rather than 3: the id of the deleted row is not given out again.
  EXPECT_EQ(Scalar(*db, "SELECT max(id) FROM parent"), 4);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM log"), 1);
  connection.Exec("DELETE FROM parent WHERE id = 1");
  // The cascade works on the new table: children 1 and 2 go with parent 1, child 3 stays.
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM child"), 1);
}

// Changes types by way of a partner field: one of the new type beside the old, a copy, the old
// field deleted, the partner renamed. Both pairs share one copy. 'x' is no number and becomes
// NULL, so n sums to 12 + 7 = 19; 'ccc' is cut to two characters and counts as truncated.
TEST_F(CatalogTest, TypeChangeByPartnerFieldCopiesRowsOnce) {
  auto db = Open(
      "CREATE TABLE t (k INTEGER PRIMARY KEY, n TEXT, m TEXT);"
      "INSERT INTO t VALUES (1, '12', 'a'), (2, 'x', 'bb'), (3, '7', 'ccc');");
  db->BeginTransaction();
  auto t = db->TableDefs().Item("t");
  for (const char* name : {"n", "m"}) {
    auto partner =
        t->CreateField(std::string(name) + "_DBU", std::string(name) == "n" ? dbLong : dbText, 2);
    // The partner takes the old field's place in the order, so that n is still at position 1 in
    // the end.
    partner->SetOrdinalPosition(t->Fields().Item(name)->OrdinalPosition());
    t->Fields().Append(partner);
  }
  const CopyResult copied = db->CopyColumns("t", {{"n", "n_DBU"}, {"m", "m_DBU"}}, 0, nullptr);
  EXPECT_EQ(copied.rows, 3);
  for (const char* name : {"n", "m"}) {
    t->Fields().Delete(name);
    t->Fields().Item(std::string(name) + "_DBU")->SetName(name);
  }
  db->CommitTransaction();
  EXPECT_EQ(db->Conversions().unconvertible, 1);
  EXPECT_EQ(db->Conversions().truncated, 1);
  EXPECT_EQ(Scalar(*db, "SELECT sum(n) FROM t"), 19);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE n IS NULL"), 1);
  EXPECT_EQ(Scalar(*db, "SELECT max(length(m)) FROM t"), 2);
  EXPECT_EQ(t->Fields().Item("n")->Type(), dbLong);
  EXPECT_EQ(t->Fields().Item("n")->OrdinalPosition(), 1);
  EXPECT_EQ(t->Fields().Item("m")->Size(), 2);
}

// Names with quotes, semicolons, brackets, keywords and letters beyond ASCII are used for a table,
// fields, an index and a relation. Those looked up after reopening have to be found as given, and
// table y must keep its row.
TEST_F(CatalogTest, NamesFromAFileNeverBecomeSql) {
  const std::string hostile = "x\"; DROP TABLE y; --";
  const std::string odd = "Ñandú [key] 'q' select";
  {
    auto db = Open("CREATE TABLE y (a INT); INSERT INTO y VALUES (1);");
    auto t = db->CreateTableDef(hostile);
    auto key = t->CreateField(odd, dbLong);
    t->Fields().Append(key);
    t->Fields().Append(t->CreateField("order", dbText, 20));
    db->TableDefs().Append(t);
    t->Indexes().Append(NewIndex(*t, "PrimaryKey", {odd}, true, true));
    // The index has the table's name, which is taken in the file; the model must still find it
    // under the name it was given.
    t->Indexes().Append(NewIndex(*t, hostile, {"order"}, false, false));
    auto child = db->CreateTableDef("group by");
    child->Fields().Append(child->CreateField("ref \"it\"", dbLong));
    db->TableDefs().Append(child);
    db->Relations().Append(NewRelation(*db, "rel ' \"", hostile, "group by", odd, "ref \"it\""));
    // One keyword replaces another, and the index over the field has to follow the new name.
    t->Fields().Item("order")->SetName("from");
    db->Close();
  }
  auto db = Open();
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM y"), 1);
  auto t = db->TableDefs().Item(hostile);
  EXPECT_TRUE(t->Indexes().Item("PrimaryKey")->Primary());
  EXPECT_EQ(t->Indexes().Item(hostile)->Fields().Item(0)->Name(), "from");
  EXPECT_EQ(db->Relations().Item("rel ' \"")->Fields().Item(0)->ForeignName(), "ref \"it\"");
  EXPECT_TRUE(db->TableDefs().Item("group by")->Indexes().Item("rel ' \"")->Foreign());
}

// An index's expression terms and condition go into its statement as
// written: only one expression each, never text that ends the statement.
TEST_F(CatalogTest, IndexTextsThatAreNoSingleExpressionAreRefused) {
  struct Texts {
    const char* term;
    const char* where;
    int32_t error;
  };
  // Only the first pair is accepted. A condition that runs on past its expression ends in 3075,
  // and so does a term with a direction written into it; the other two terms end in 3265.
  const Texts cases[] = {
      {"lower(a)", "b > 0", 0},           {"a", "b > 0); DROP TABLE y; --", 3075},
      {"a", "b > 0; DROP TABLE y", 3075}, {"lower(a)); DROP TABLE y; --", "", 3265},
      {"lower(a) DESC", "", 3075},        {"missing", "", 3265},
  };
  auto db = Open("CREATE TABLE y (a TEXT, b INT); INSERT INTO y VALUES ('p', 1);");
  auto t = db->TableDefs().Item("y");
  int n = 0;
  for (const auto& c : cases) {
    auto index = t->CreateIndex("i" + std::to_string(++n));
    index->Fields().Append(index->CreateField(c.term));
    index->SetWhere(c.where);
    EXPECT_EQ(ErrorOf([&] { t->Indexes().Append(index); }), c.error) << c.term << " " << c.where;
  }
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM y"), 1);
  EXPECT_EQ(t->Indexes().Item("i1")->Where(), "b > 0");
  EXPECT_EQ(t->Indexes().Item("i1")->Fields().Item(0)->Name(), "lower(a)");
}

// Constraints without names need names that are the same at each opening: the key is PrimaryKey, a
// unique one is named after its field, a relation after the two tables, with a number when that is
// used up. Hence ab and ab2, and ab must not change once ab2 is gone.
TEST_F(CatalogTest, FilesOfOtherToolsReadWithStableNames) {
  auto db = Open(R"sql(
    CREATE TABLE a (id TEXT PRIMARY KEY, u INT UNIQUE);
    CREATE TABLE b (x TEXT REFERENCES a, y INT, FOREIGN KEY (y) REFERENCES a (u));
  )sql");
  auto a = db->TableDefs().Item("a");
  EXPECT_EQ(a->Indexes().Item(0)->Name(), "PrimaryKey");
  EXPECT_EQ(a->Indexes().Item(1)->Name(), "Unique_u");
  ASSERT_EQ(db->Relations().Count(), 2);
  EXPECT_EQ(db->Relations().Item(0)->Name(), "ab");
  EXPECT_EQ(db->Relations().Item(1)->Name(), "ab2");
  // REFERENCES a names no field, which means the key of a.
  EXPECT_EQ(db->Relations().Item(0)->Fields().Item(0)->Name(), "id");
  auto b = db->TableDefs().Item("b");
  ASSERT_EQ(b->Indexes().Count(), 2);
  EXPECT_TRUE(b->Indexes().Item("ab2")->Foreign());
  // Dropping the second relation drops nothing else.
  db->Relations().Delete("ab2");
  db->Close();
  auto again = Open();
  EXPECT_EQ(again->Relations().Count(), 1);
  EXPECT_EQ(again->Relations().Item(0)->Name(), "ab");
}

// Types whose text SQLite reads by its characters: the field's Type and
// Size follow what SQLite shows, and a sole key is the rowid exactly when
// SQLite numbers a row left without it.
TEST_F(CatalogTest, OddlyWrittenTypesReadAsSqliteReadsThem) {
  struct Case {
    const char* type;
    int16_t field_type;
    int32_t size;
    bool rowid;
  };
  const Case cases[] = {
      {"VARCHAR(10)", dbText, 10, false},
      {"\"VARCHAR\"(10)", dbMemo, 0, false},
      {"'my type' (3)", dbDecimal, 17, false},
      {"INT /* c */ EGER", dbLong, 4, false},
      {"int /*y*/ ( /*z*/ 5 )", dbLong, 4, false},
      {"INTEGER", dbLong, 4, true},
      {"'INTEGER'", dbLong, 4, true},
      {"\"INTEGER\"(5)", dbLong, 4, false},
      {"INT EGER", dbLong, 4, false},
      {"[INTEGER]", dbLong, 4, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string table = "t" + std::to_string(n++);
    // The row is inserted without an id: a key that is the rowid gets a number, any other stays
    // NULL.
    const std::string sql = "CREATE TABLE " + table + " (id " + c.type +
                            " PRIMARY KEY, v); INSERT INTO " + table +
                            " (v) VALUES (1); SELECT id IS NOT NULL FROM " + table + ";";
    const auto shell = testing::RunShell(path_, sql);
    ASSERT_EQ(shell.status, 0) << shell.err;
    // Checks the table of cases against SQLite itself first, so a failure here means a wrong
    // expectation and not a wrong reading.
    ASSERT_EQ(shell.out, c.rowid ? "1\n" : "0\n") << c.type << ": SQLite itself disagrees";
    auto db = Open();
    auto field = db->TableDefs().Item(table)->Fields().Item("id");
    EXPECT_EQ(field->Type(), c.field_type) << c.type;
    EXPECT_EQ(field->Size(), c.size) << c.type;
    EXPECT_EQ(field->DeclaredType(), c.type);
    // A key that is the rowid numbers new rows, so it has to show as an auto-number field.
    EXPECT_EQ((field->Attributes() & dbAutoIncrField) != 0, c.rowid) << c.type;
    db->Close();
  }
}

std::vector<std::string> TableNames(SqliteDatabase& db) {
  std::vector<std::string> names;
  for (const auto& table : db.TableDefs().Members()) names.push_back(table->Name());
  return names;
}

// A rebuilt table is a new entry at the end of SQLite's schema, so the old order can only come
// from the setting the rebuild stores. The system table made on the way takes the last place.
TEST_F(CatalogTest, RebuildsKeepTheTableOrder) {
  const std::vector<std::string> order = {"a", "b", "c", "MSysDbUpdate"};
  {
    auto db = Open(
        "CREATE TABLE a (x INT); CREATE TABLE b (x INT); CREATE TABLE c (x INT);"
        "INSERT INTO b VALUES (1);");
    db->TableDefs().Item("b")->Fields().Item("x")->SetValidationRule("\"x\" > 0");
    db->FlushTable("b");
    EXPECT_EQ(TableNames(*db), order);
    db->Close();
  }
  // Required goes on in the first run and off in the second, so each run has a change that calls
  // for a rebuild.
  for (int run = 0; run < 2; ++run) {
    auto db = Open();
    EXPECT_EQ(TableNames(*db), order);
    db->TableDefs().Item("b")->Fields().Item("x")->SetRequired(run == 0);
    db->Close();
  }
  auto db = Open();
  EXPECT_EQ(TableNames(*db), order);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM b"), 1);
}

// Field b is used in its own rule, in a check of the table and in an index expression, while a
// change to a makes the table wait. The rename has to reach all three by the time the file is
// written, and the rule is looked at in the model straight away as well.
TEST_F(CatalogTest, RenameOfAFieldOfAPendingTableRenamesItsReferences) {
  {
    auto db = Open(R"sql(
      CREATE TABLE t (a TEXT, b INT CONSTRAINT "b positive" CHECK (b > 0), c INT,
                      CHECK (c < b));
      CREATE INDEX lower_b ON t (abs(b));
      INSERT INTO t VALUES ('x', 2, 1);
    )sql");
    auto t = db->TableDefs().Item("t");
    t->Fields().Item("a")->SetRequired(true);
    t->Fields().Item("b")->SetName("new b");
    EXPECT_EQ(t->Fields().Item("new b")->ValidationRule(), "\"new b\" > 0");
    db->Close();
  }
  auto db = Open();
  auto field = db->TableDefs().Item("t")->Fields().Item("new b");
  EXPECT_EQ(field->ValidationRule(), "\"new b\" > 0");
  // The name of the constraint is read as the rule's text.
  EXPECT_EQ(field->ValidationText(), "b positive");
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE \"new b\" = 2"), 1);
  // Each insert breaks one check only: -1 is not above 0 though -5 < -1 holds, and in the next 1
  // is above 0 while 5 < 1 fails.
  EXPECT_NE(ErrorOf([&] { db->connection().Exec("INSERT INTO t VALUES ('y', -1, -5)"); }), 0);
  EXPECT_NE(ErrorOf([&] { db->connection().Exec("INSERT INTO t VALUES ('y', 1, 5)"); }), 0);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM sqlite_schema WHERE name = 'lower_b'"), 1);
}

// Two relations with something a foreign key clause has no word for: one is not enforced at all,
// the other is a real key with an extra bit. Both have to come back with their attributes, follow
// a rename of their table and leave no setting behind when deleted.
TEST_F(CatalogTest, RelationsWithBitsNoForeignKeyHoldsReadBackAndDelete) {
  constexpr int32_t kLeftJoin = 16777216;
  {
    auto db = Open(kShop);
    auto loose = NewRelation(*db, "loose note", "p", "loose", "code", "b");
    // Not enforced, so it needs neither a unique index on code nor matching rows.
    loose->SetAttributes(dbRelationDontEnforce | kLeftJoin);
    db->Relations().Append(loose);
    auto joined = NewRelation(*db, "joined", "p", "loose", "id", "a");
    joined->SetAttributes(kLeftJoin | dbRelationDeleteCascade);
    db->connection().Exec("DELETE FROM loose WHERE a IS NOT NULL");
    db->Relations().Append(joined);
    db->TableDefs().Item("loose")->SetName("loose 2");
    db->Close();
  }
  auto db = Open();
  auto loose = db->Relations().Item("loose note");
  EXPECT_EQ(loose->Attributes(), dbRelationDontEnforce | kLeftJoin);
  EXPECT_EQ(loose->Table(), "p");
  EXPECT_EQ(loose->ForeignTable(), "loose 2");
  ASSERT_EQ(loose->Fields().Count(), 1);
  EXPECT_EQ(loose->Fields().Item(0)->Name(), "code");
  EXPECT_EQ(loose->Fields().Item(0)->ForeignName(), "b");
  EXPECT_EQ(db->Relations().Item("joined")->Attributes(), kLeftJoin | dbRelationDeleteCascade);
  // A relation that is not enforced gives its foreign table no index.
  EXPECT_EQ(ErrorOf([&] { db->TableDefs().Item("loose 2")->Indexes().Item("loose note"); }), 3265);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM pragma_foreign_key_list('loose 2')"), 1);
  db->Relations().Delete("loose note");
  db->Relations().Delete("joined");
  db->Close();
  auto again = Open();
  EXPECT_EQ(again->Relations().Count(), 1);
  EXPECT_EQ(Scalar(*again, "SELECT count(*) FROM \"MSysDbUpdate\" WHERE kind = 'relation'"), 0);
  EXPECT_EQ(Scalar(*again, "SELECT count(*) FROM pragma_foreign_key_list('loose 2')"), 0);
}

// The key is a text, so SQLite does not number the field No; a trigger does. The two old rows get
// 1 and 2, and each pass through the loop inserts one more, the second of them under the trigger
// that a rebuild wrote, which gives 3 and 4.
TEST_F(CatalogTest, AutoIncrementFieldBesideTheKeyNumbersNewRows) {
  const char* kCount = "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'";
  {
    auto db = Open(
        "CREATE TABLE t (code TEXT PRIMARY KEY, note TEXT);"
        "INSERT INTO t VALUES ('a', NULL), ('b', NULL);");
    auto t = db->TableDefs().Item("t");
    auto number = t->CreateField("No", dbLong);
    number->SetAttributes(dbAutoIncrField);
    t->Fields().Append(number);
    db->Close();
  }
  for (const char* code : {"c", "d"}) {
    auto db = Open();
    auto t = db->TableDefs().Item("t");
    EXPECT_TRUE(t->Fields().Item("No")->Attributes() & dbAutoIncrField);
    EXPECT_EQ(t->Fields().Count(), 3);
    db->connection().Exec(std::string("INSERT INTO t (code) VALUES ('") + code + "')");
    // A rebuild writes the numbering anew, once.
    t->Fields().Item("note")->SetValidationRule(std::string("\"note\" <> '") + code + "'");
    db->Close();
  }
  auto db = Open();
  auto stmt = db->connection().Prepare(
      "SELECT group_concat(\"No\", ',') FROM (SELECT \"No\" FROM t ORDER BY code)");
  stmt.Step();
  EXPECT_EQ(stmt.Text(0), "1,2,3,4");
  // More than one trigger here would mean that a rebuild added to the old one.
  EXPECT_EQ(Scalar(*db, kCount), 1);
  db->TableDefs().Item("t")->Fields().Delete("No");
  EXPECT_EQ(Scalar(*db, kCount), 0);
}

TEST_F(CatalogTest, RequiredFieldAppendedToRowsKeepsTheirNullsAndRefusesNewOnes) {
  // In place, and into a table that waits for its rebuild; then renamed.
  for (const bool pending : {false, true}) {
    SCOPED_TRACE(pending ? "pending" : "in place");
    std::filesystem::remove(path_);
    {
      auto db = Open("CREATE TABLE t (a TEXT, b INT); INSERT INTO t VALUES ('x', 1), ('y', 2);");
      db->BeginTransaction();
      auto t = db->TableDefs().Item("t");
      if (pending) t->Fields().Item("b")->SetValidationRule("\"b\" > 0");
      auto field = t->CreateField("must", dbText, 10);
      field->SetRequired(true);
      t->Fields().Append(field);
      EXPECT_TRUE(t->Fields().Item("must")->Required());
      db->CommitTransaction();
      t->Fields().Item("must")->SetName("must 2");
      db->Close();
    }
    auto db = Open();
    auto field = db->TableDefs().Item("t")->Fields().Item("must 2");
    EXPECT_TRUE(field->Required());
    // The two rows were there before the field and have nothing to put in it, so they keep NULL
    // while the field still reads as required.
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t WHERE \"must 2\" IS NULL"), 2);
    EXPECT_NE(ErrorOf([&] { db->connection().Exec("INSERT INTO t (a) VALUES ('z')"); }), 0);
    // An old row's other columns are edited as before; only a null written
    // into the field is refused.
    EXPECT_EQ(ErrorOf([&] { db->connection().Exec("UPDATE t SET a = 'w' WHERE a = 'x'"); }), 0);
    EXPECT_NE(ErrorOf([&] {
                db->connection().Exec("UPDATE t SET \"must 2\" = NULL, a = 'v' WHERE a = 'w'");
              }),
              0);
    db->connection().Exec("INSERT INTO t VALUES ('z', 3, 'given')");
    db->connection().Exec("UPDATE t SET \"must 2\" = 'now' WHERE a = 'x'");
    db->Close();
  }
}

std::vector<std::string> IndexFieldNames(Index& index) {
  std::vector<std::string> names;
  for (const auto& field : index.Fields().Members()) {
    names.push_back(field->Name() + ((field->Attributes() & dbDescending) ? " desc" : ""));
  }
  return names;
}

TEST_F(CatalogTest, FieldAppendedToAnAppendedIndexWidensIt) {
  using Names = std::vector<std::string>;
  {
    // The partial index on a reads as one that ignores nulls. k2 holds a null in the second row
    // and b holds none, which decides below which of the two may join the key.
    auto db = Open(
        "CREATE TABLE t (k INT NOT NULL, k2 TEXT, a TEXT, b INT, CONSTRAINT \"PrimaryKey\" PRIMARY "
        "KEY (k));"
        "CREATE UNIQUE INDEX by_a ON t (a) WHERE a IS NOT NULL;"
        "INSERT INTO t VALUES (1, 'x', 'p', 1), (2, NULL, 'q', 2);");
    auto t = db->TableDefs().Item("t");
    auto by_a = t->Indexes().Item("by_a");
    auto b = by_a->CreateField("b");
    b->SetAttributes(dbDescending);
    by_a->Fields().Append(b);
    EXPECT_EQ(IndexFieldNames(*by_a), (Names{"a", "b desc"}));
    auto key = t->Indexes().Item("PrimaryKey");
    EXPECT_EQ(ErrorOf([&] { key->Fields().Append(key->CreateField("k2")); }), 3058);
    EXPECT_EQ(ErrorOf([&] { key->Fields().Append(key->CreateField("k")); }), 3191);
    key->Fields().Append(key->CreateField("b"));
    EXPECT_EQ(IndexFieldNames(*key), (Names{"k", "b"}));
    db->Close();
  }
  auto db = Open();
  auto t = db->TableDefs().Item("t");
  auto by_a = t->Indexes().Item("by_a");
  EXPECT_EQ(IndexFieldNames(*by_a), (Names{"a", "b desc"}));
  EXPECT_TRUE(by_a->Unique());
  EXPECT_TRUE(by_a->IgnoreNulls());
  EXPECT_EQ(IndexFieldNames(*t->Indexes().Item("PrimaryKey")), (Names{"k", "b"}));
  // b became required by joining the key, without a call to SetRequired.
  EXPECT_TRUE(t->Fields().Item("b")->Required());
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t"), 2);
}

// The attribute is set before the append, through the properties of a stored table, and taken away
// again; each has to be read back after reopening. Hidden tables still appear in the list of
// names.
TEST_F(CatalogTest, HiddenTablesReadBackHidden) {
  {
    auto db = Open("CREATE TABLE shown (x INT);");
    auto made = db->CreateTableDef("made hidden");
    made->Fields().Append(made->CreateField("x", dbLong));
    made->SetAttributes(dbHiddenObject);
    db->TableDefs().Append(made);
    db->TableDefs()
        .Item("shown")
        ->Properties()
        .Item("Attributes")
        ->SetValue(Value(int64_t{dbHiddenObject}));
    // Once appended, a table lets its hidden bit change but not its system bit.
    EXPECT_EQ(ErrorOf([&] { made->SetAttributes(dbHiddenObject | dbSystemObject); }), 3219);
    db->Close();
  }
  auto db = Open();
  EXPECT_EQ(db->TableDefs().Item("made hidden")->Attributes(), dbHiddenObject);
  EXPECT_EQ(TableNames(*db), (std::vector<std::string>{"shown", "made hidden", "MSysDbUpdate"}));
  auto shown = db->TableDefs().Item("shown");
  EXPECT_EQ(shown->Attributes(), dbHiddenObject);
  shown->SetAttributes(0);
  db->Close();
  EXPECT_EQ(Open()->TableDefs().Item("shown")->Attributes(), 0);
}

// Only the last statement says NOT NULL, and SQLite itself would let a null into the key of the
// third; as key fields they read as required all the same.
TEST_F(CatalogTest, KeyFieldsReadRequiredWhoeverWroteThem) {
  for (const char* sql :
       {"CREATE TABLE t (a INTEGER PRIMARY KEY, b INT)",
        "CREATE TABLE t (a INTEGER PRIMARY KEY AUTOINCREMENT, b INT)",
        "CREATE TABLE t (a INT PRIMARY KEY, b INT)",
        "CREATE TABLE t (a TEXT, b INT, PRIMARY KEY (a, b)) WITHOUT ROWID",
        "CREATE TABLE t (a INT NOT NULL, b INT, CONSTRAINT \"PrimaryKey\" PRIMARY KEY (a))"}) {
    SCOPED_TRACE(sql);
    std::filesystem::remove(path_);
    auto db = Open(sql);
    auto table = db->TableDefs().Item("t");
    auto& fields = table->Fields();
    const bool b_in_key = std::string(sql).find("(a, b)") != std::string::npos;
    EXPECT_TRUE(fields.Item("a")->Required());
    EXPECT_EQ(fields.Item("b")->Required(), b_in_key);
  }
}

// A rebuild copies the rows in key order under new rowids, keeping the old
// ones where they are a column or the only order the rows have.
TEST_F(CatalogTest, RebuildKeepsEveryRowAndTheRowidsThatMatter) {
  struct Case {
    const char* name;
    const char* setup;
    const char* rows_by_rowid;  // rowid:k:v after the rebuild
  };
  // In the third case rows c, a, b had rowids 1, 2, 3; copied in key order they come out as a 1, b
  // 2, c 3. A descending key turns the order round, so 3 gets rowid 1.
  const std::vector<Case> cases = {
      {"rowid alias",
       "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
       "INSERT INTO t VALUES (30, 'c'), (10, 'a'), (20, 'b');",
       "10:10:a,20:20:b,30:30:c"},
      {"no key",
       "CREATE TABLE t (k INT, v TEXT);"
       "INSERT INTO t (rowid, k, v) VALUES (7, 2, 'b'), (3, 1, 'a'), (100, NULL, 'c');",
       "3:1:a,7:2:b,100::c"},
      {"key out of rowid order",
       "CREATE TABLE t (k TEXT NOT NULL, v TEXT, PRIMARY KEY (k));"
       "INSERT INTO t VALUES ('c', 'z'), ('a', 'x'), ('b', NULL);",
       "1:a:x,2:b:,3:c:z"},
      {"descending key",
       "CREATE TABLE t (k INT NOT NULL, v TEXT, PRIMARY KEY (k DESC));"
       "INSERT INTO t VALUES (1, 'x'), (3, 'z'), (2, 'y');",
       "1:3:z,2:2:y,3:1:x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    {
      auto db = Open(c.setup);
      // The rule exists to force a rebuild; a null in v passes it, because a check fails only on
      // false.
      db->TableDefs().Item("t")->Fields().Item("v")->SetValidationRule("\"v\" <> 'w'");
      db->Close();
    }
    auto db = Open();
    // A null in k or v would make the whole text null, hence ifnull and the empty part in 100::c.
    auto stmt = db->connection().Prepare(
        "SELECT group_concat(r, ',') FROM (SELECT rowid || ':' || ifnull(k, '') || ':' ||"
        " ifnull(v, '') AS r FROM t ORDER BY rowid)");
    stmt.Step();
    EXPECT_EQ(stmt.Text(0), c.rows_by_rowid);
    EXPECT_EQ(db->TableDefs().Item("t")->Fields().Item("v")->ValidationRule(), "\"v\" <> 'w'");
  }
}

// Copying rows 1 and 2 would by itself leave the counter at 2; the rebuild has to carry over the 3
// of the deleted row, so the next row gets 4.
TEST_F(CatalogTest, RebuildKeepsTheAutoIncrementCounter) {
  {
    auto db = Open(
        "CREATE TABLE t (k INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);"
        "INSERT INTO t (v) VALUES ('a'), ('b'), ('c'); DELETE FROM t WHERE k = 3;");
    db->TableDefs().Item("t")->Fields().Item("v")->SetValidationRule("\"v\" <> 'w'");
    db->Close();
  }
  auto db = Open();
  EXPECT_EQ(Scalar(*db, "SELECT seq FROM sqlite_sequence WHERE name = 't'"), 3);
  db->connection().Exec("INSERT INTO t (v) VALUES ('d')");
  EXPECT_EQ(Scalar(*db, "SELECT k FROM t WHERE v = 'd'"), 4);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM t"), 3);
}

// The search for duplicates is the building of the key or index itself
// where the rows are stored as the model shows them; either way a refused
// index leaves the table, its rows and its definition as they were.
TEST_F(CatalogTest, DuplicatesRefuseANewKeyOrUniqueIndexAndLeaveTheTable) {
  for (const bool primary : {true, false}) {
    for (const bool pending : {false, true}) {
      SCOPED_TRACE(std::string(primary ? "key" : "unique index") + (pending ? ", pending" : ""));
      std::filesystem::remove(path_);
      // The added row makes 'one' occur twice in b.
      auto db = Open(std::string(kShop) + "INSERT INTO loose VALUES (2, 'one');");
      auto t = db->TableDefs().Item("loose");
      if (pending) t->Fields().Item("b")->SetValidationRule("\"b\" <> 'w'");
      int32_t number = 0;
      std::string description;
      try {
        t->Indexes().Append(NewIndex(*t, "ByB", {"b"}, primary, true));
      } catch (const Error& error) {
        number = error.number();
        description = error.description();
      }
      EXPECT_EQ(number, 3022);
      EXPECT_EQ(description,
                "The changes you requested to the table 'loose' were not successful because they "
                "would create duplicate values in the index 'ByB'.");
      // An attempt at a key must not leave its field required, nor the index listed.
      EXPECT_EQ(t->Indexes().Count(), 0);
      EXPECT_FALSE(t->Fields().Item("b")->Required());
      // With the duplicate gone the same call succeeds, which shows that the refusal left nothing
      // in its way.
      db->connection().Exec("UPDATE loose SET b = 'eins' WHERE a = 2");
      t->Indexes().Append(NewIndex(*t, "ByB", {"b"}, primary, true));
      db->Close();
      auto check = Open();
      auto stmt = check->connection().Prepare(
          "SELECT group_concat(b, ',') FROM (SELECT b FROM loose ORDER BY b)");
      stmt.Step();
      EXPECT_EQ(stmt.Text(0), "eins,n,one,uno");
      EXPECT_EQ(check->TableDefs().Item("loose")->Indexes().Item("ByB")->Primary(), primary);
      EXPECT_EQ(check->TableDefs().Item("loose")->Fields().Item("b")->ValidationRule(),
                pending ? "\"b\" <> 'w'" : "");
    }
  }
}

// A relation's rows, once searched or cleared of orphans, are not searched
// again while they stay as they were; any write to either table, a rollback
// or another connection's commit makes the next step search again.
TEST_F(CatalogTest, RowsKnownWithoutOrphansAreSearchedAgainOnceWritten) {
  struct Case {
    const char* name;
    std::function<int32_t(SqliteDatabase&)> run;  // the error of the step that must fail
  };
  // The three steps the cases combine. Nulls aside, p knows all of loose's values at first, so a
  // failure comes only from what orphan or a deletion in p adds.
  const auto relation = [](SqliteDatabase& db) {
    db.Relations().Append(NewRelation(db, "ploose", "p", "loose", "id", "a"));
  };
  const auto clear = [](SqliteDatabase& db) { db.DeleteOrphans("loose", "p", {{"id", "a"}}); };
  const auto orphan = [](SqliteDatabase& db) {
    db.connection().Exec("INSERT INTO loose VALUES (9, 'orphan')");
  };
  const std::vector<Case> cases = {
      {"orphan written after the deletion",
       [&](SqliteDatabase& db) {
         db.BeginTransaction();
         clear(db);
         // The deletion just before has searched the rows; this write has to make that knowledge
         // void.
         orphan(db);
         return ErrorOf([&] { relation(db); });
       }},
      {"orphan written after the relation",
       [&](SqliteDatabase& db) {
         db.BeginTransaction();
         clear(db);
         relation(db);
         orphan(db);
         return ErrorOf([&] { db.FlushTable("loose"); });
       }},
      {"primary row deleted after the relation",
       [&](SqliteDatabase& db) {
         db.BeginTransaction();
         relation(db);
         // Both rows of loose with a 1 lose their record in p. The relation is still only in the
         // model, so no stored key prevents it.
         db.connection().Exec("DELETE FROM p WHERE id = 1");
         return ErrorOf([&] { db.FlushTable("loose"); });
       }},
      {"deletion rolled back",
       [&](SqliteDatabase& db) {
         orphan(db);
         db.BeginTransaction();
         clear(db);
         // The rollback brings the orphan back, so what the deletion learned is no longer true.
         db.RollbackTransaction();
         return ErrorOf([&] { relation(db); });
       }},
      {"orphan written by another connection",
       [&](SqliteDatabase& db) {
         clear(db);
         Connection::Open(db.Path(), OpenMode::kReadWrite)
             ->Exec("INSERT INTO loose VALUES (9, 'orphan')");
         return ErrorOf([&] { relation(db); });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    auto db = Open(kShop);
    EXPECT_EQ(c.run(*db), 3201);
  }
}

// Rows with a null in fields stored as they are leave a table that waits
// for its rebuild without a rebuild of their own; the count is exact.
TEST_F(CatalogTest, NullRowsLeaveATableThatWaitsForItsRebuild) {
  // Rows (NULL, 'n') and (NULL, 'm') are the two to go; (2, NULL) stays, since only the first
  // field is asked about. The second pass names that field as it was renamed while the table
  // waited.
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed field" : "field as stored");
    std::filesystem::remove(path_);
    auto db = Open(std::string(kShop) + "INSERT INTO loose VALUES (NULL, 'm'), (2, NULL);");
    db->BeginTransaction();
    auto t = db->TableDefs().Item("loose");
    t->Fields().Item("b")->SetValidationRule("\"b\" <> 'w'");
    if (renamed) t->Fields().Item("a")->SetName("A2");
    const int64_t copied = db->RowsCopied();
    EXPECT_EQ(db->DeleteRowsWithNull("loose", {renamed ? "A2" : "a"}), 2);
    EXPECT_EQ(db->RowsCopied(), copied);
    EXPECT_EQ(db->DeleteRowsWithNull("loose", {renamed ? "A2" : "a"}), 0);
    t->Indexes().Append(NewIndex(*t, "ByB", {"b"}, false, false));
    // Closed with the transaction still open; the checks below expect its work in the file.
    db->Close();
    auto check = Open();
    auto stmt = check->connection().Prepare(
        std::string("SELECT group_concat(r, ',') FROM (SELECT ") + (renamed ? "A2" : "a") +
        " || ':' || ifnull(b, '') AS r FROM loose ORDER BY r)");
    stmt.Step();
    EXPECT_EQ(stmt.Text(0), "1:one,1:uno,2:");
    EXPECT_EQ(check->TableDefs().Item("loose")->Fields().Item("b")->ValidationRule(),
              "\"b\" <> 'w'");
    EXPECT_EQ(check->TableDefs().Item("loose")->Indexes().Count(), 1);
  }
}

// A new key over rows that wait for other changes is made by the rebuild
// at once; when one of those changes fails the rebuild, the key waits with
// them and the failure comes where it always came, at the flush.
TEST_F(CatalogTest, KeyOverRowsThatWaitLeavesTheirFailureToTheFlush) {
  auto db = Open("CREATE TABLE t (k INT, v TEXT); INSERT INTO t VALUES (2, 'b'), (1, 'a');");
  auto t = db->TableDefs().Item("t");
  // Row (1, 'a') breaks this rule, so a rebuild cannot succeed until that row is changed.
  t->Fields().Item("v")->SetValidationRule("\"v\" <> 'a'");
  EXPECT_EQ(ErrorOf([&] { t->Indexes().Append(NewIndex(*t, "PrimaryKey", {"k"}, true, true)); }),
            0);
  EXPECT_EQ(ErrorOf([&] { db->FlushTable("t"); }), 3317);
  // The update goes to the stored rows, after which the rebuild at Close passes and makes the key
  // too.
  db->connection().Exec("UPDATE t SET v = 'c' WHERE v = 'a'");
  db->Close();
  auto check = Open();
  EXPECT_TRUE(check->TableDefs().Item("t")->Indexes().Item("PrimaryKey")->Primary());
  auto stmt = check->connection().Prepare(
      "SELECT group_concat(k || v, ',') FROM (SELECT k, v FROM t ORDER BY rowid)");
  stmt.Step();
  EXPECT_EQ(stmt.Text(0), "1c,2b");
}

// WITHOUT ROWID needs a key, so the table written after the key is gone has to be an ordinary one.
// The products 3 * 30 + 1 * 10 = 100 show that the rows stayed whole, and the numbers 1 + 2 = 3
// that both were counted.
TEST_F(CatalogTest, WithoutRowidTableLosingItsKeyBecomesARowidTable) {
  {
    auto db = Open(
        "CREATE TABLE w (a INT NOT NULL, b INT, PRIMARY KEY (a)) WITHOUT ROWID;"
        "INSERT INTO w VALUES (3, 30), (1, 10);");
    auto w = db->TableDefs().Item("w");
    w->Indexes().Delete("PrimaryKey");
    // Numbering the rows of the stored table, which has no rowid to order them by.
    auto number = w->CreateField("No", dbLong);
    number->SetAttributes(dbAutoIncrField);
    w->Fields().Append(number);
    db->Close();
  }
  auto db = Open();
  EXPECT_EQ(db->TableDefs().Item("w")->Indexes().Count(), 0);
  EXPECT_EQ(Scalar(*db,
                   "SELECT count(*) FROM sqlite_schema WHERE name = 'w' AND sql LIKE "
                   "'%WITHOUT ROWID%'"),
            0);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM w WHERE rowid IS NOT NULL"), 2);
  EXPECT_EQ(Scalar(*db, "SELECT sum(a * b) FROM w"), 100);
  EXPECT_EQ(Scalar(*db, "SELECT sum(\"No\") FROM w"), 3);
}

// With enforcement off the row (2, 2) goes in though p has no 2: one orphan that was there before
// anything is changed.
constexpr const char* kOrphans = R"sql(
PRAGMA foreign_keys = OFF;
CREATE TABLE p (id INT NOT NULL, n INT, CONSTRAINT "PrimaryKey" PRIMARY KEY (id));
CREATE TABLE f (x INT, y INT, CONSTRAINT r FOREIGN KEY (x) REFERENCES p (id));
INSERT INTO p VALUES (1, 5);
INSERT INTO f VALUES (1, 3), (2, 2);
)sql";

// A case that must pass is committed, one that must fail is rolled back, and both leave the same
// sums: (10 + 3) + (20 + 2) = 35 for f and 1 for p.
TEST_F(CatalogTest, RebuildFailsOnlyOnRecordsItLeavesWithoutTheirRelatedRecord) {
  struct Case {
    const char* name;
    std::function<void(SqliteDatabase&)> change;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {"the table with the orphan",
       [](SqliteDatabase& db) {
         db.TableDefs().Item("f")->Fields().Item("y")->SetValidationRule("\"y\" > 0");
         db.FlushTable("f");
       },
       0},
      {"the table it refers to",
       [](SqliteDatabase& db) {
         db.TableDefs().Item("p")->Fields().Item("n")->SetValidationRule("\"n\" > 0");
         db.FlushTable("p");
       },
       0},
      {"a key value the other rows refer to changes",
       [](SqliteDatabase& db) {
         // The id in p turns from 1 into 5, so f's first row becomes an orphan beside the old one.
         db.CopyColumns("p", {{"n", "id"}}, 0, nullptr);
         db.FlushTable("p");
       },
       3201},
      {"new orphans made while the table they refer to waits for its rebuild",
       [](SqliteDatabase& db) {
         db.TableDefs().Item("p")->Fields().Item("n")->SetValidationRule("\"n\" > 0");
         // x takes the values of y, 3 and 2, and p has neither: two orphans where there was one.
         db.CopyColumns("f", {{"y", "x"}}, 0, nullptr);
         db.FlushTable("f");
         db.FlushTable("p");
       },
       3201},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    auto db = Open(kOrphans);
    db->BeginTransaction();
    const int32_t number = ErrorOf([&] { c.change(*db); });
    EXPECT_EQ(number, c.number);
    if (number == 0) {
      db->CommitTransaction();
    } else {
      db->RollbackTransaction();
    }
    db->Close();
    auto check = Open();
    EXPECT_EQ(Scalar(*check, "SELECT sum(x * 10 + y) FROM f"), 35);
    EXPECT_EQ(Scalar(*check, "SELECT sum(id) FROM p"), 1);
  }
}

// The relation over p's old key is deleted while f waits for its rebuild;
// its successor refers to p's new key. Either table may be rebuilt first.
TEST_F(CatalogTest, DeletedRelationConstrainsNoRebuild) {
  // Each pass rebuilds another table by hand first and leaves the rest to Close.
  for (const char* first : {"p", "f"}) {
    SCOPED_TRACE(first);
    std::filesystem::remove(path_);
    {
      auto db = Open(
          "CREATE TABLE p (a INT NOT NULL, b INT NOT NULL, CONSTRAINT \"PrimaryKey\" PRIMARY KEY "
          "(a));"
          "CREATE TABLE f (x INT, CONSTRAINT r FOREIGN KEY (x) REFERENCES p (a));"
          "INSERT INTO p VALUES (1, 1), (2, 2); INSERT INTO f VALUES (1), (2);");
      db->Relations().Delete("r");
      auto p = db->TableDefs().Item("p");
      p->Indexes().Delete("PrimaryKey");
      // The new key is on b, so a key still written against a would find no unique index there.
      p->Indexes().Append(NewIndex(*p, "PrimaryKey", {"b"}, true, true));
      db->Relations().Append(NewRelation(*db, "r2", "p", "f", "b", "x"));
      db->FlushTable(first);
      db->Close();
    }
    auto db = Open();
    ASSERT_EQ(db->Relations().Count(), 1);
    EXPECT_EQ(db->Relations().Item(0)->Fields().Item(0)->Name(), "b");
    // The one key in the file is the successor's, and both rows of f find their record through it.
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM pragma_foreign_key_list('f') WHERE \"to\" = 'b'"),
              1);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM pragma_foreign_key_list('f')"), 1);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM f JOIN p ON p.b = f.x"), 2);
  }
}

// Outside a transaction SQLite enforces the stored keys on every statement.
TEST_F(CatalogTest, DeletedRelationActsOnNoLaterStatement) {
  auto db = Open(
      "CREATE TABLE p (a INT NOT NULL, CONSTRAINT \"PrimaryKey\" PRIMARY KEY (a));"
      "CREATE TABLE f (x INT, y INT, CONSTRAINT r FOREIGN KEY (x) REFERENCES p (a) ON DELETE "
      "CASCADE);"
      "INSERT INTO p VALUES (1), (2); INSERT INTO f VALUES (1, 1), (2, 2);");
  // f waits already when its relation goes, so the deletion has to write f at once instead of
  // leaving it to Close.
  db->TableDefs().Item("f")->Fields().Item("y")->SetValidationRule("\"y\" > 0");
  db->Relations().Delete("r");
  db->connection().Exec("DELETE FROM p WHERE a = 1");
  // With the old cascade still stored, the row of f with x = 1 would have gone too.
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM f"), 2);
  EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM pragma_foreign_key_list('f')"), 0);
}

}  // namespace
}  // namespace dbupdate::dao
