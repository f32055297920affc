/*
 * Builds small database files from one fixed schema, opens them and checks versions, record edits,
 * bulk deletions and counts through the public interface. Failures are compared by error number,
 * which ErrorOf takes out of a thrown Error. Each test works in a temporary directory of its own,
 * so no state passes between tests. The setup connection has to be gone before the file is opened
 * again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "dao/sqlite/workspace.h"
#include "dao/storage/file_format.h"
#include "dao/storage/file_open.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Binary mode keeps the comparison byte for byte. A path that can't be opened gives an empty
// string, not an error.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 0 means that the action threw nothing. An exception other than Error passes through and fails
// the test.
int32_t ErrorOf(const std::function<void()>& action) {
  try {
    action();
    return 0;
  } catch (const Error& error) {
    return error.number();
  }
}

// The rows carry the cases the tests count: order 12 names customer 3, who does not exist, order
// 13 has no customer and order 14 has no Qty. SQLite lets a CHECK pass on NULL, so order 14 is
// stored despite Qty > 0.
constexpr const char* kSchema =
    "CREATE TABLE Customers (ID INTEGER PRIMARY KEY, Name VARCHAR(5) NOT NULL CHECK (Name <> ''),"
    " Since DATETIME);"
    "CREATE TABLE Orders (No INT, Customer INT, Qty SMALLINT CONSTRAINT \"Quantity must be"
    " positive\" CHECK (Qty > 0), CONSTRAINT PrimaryKey PRIMARY KEY (No));"
    "INSERT INTO Customers VALUES (1, 'Ann', '2000-01-01 00:00:00'), (2, 'Bob', NULL);"
    "INSERT INTO Orders VALUES (10, 1, 1), (11, 2, 2), (12, 3, 3), (13, NULL, 4), (14, 1, NULL);";

// The connection closes on return, which leaves the file free for the test to open.
void MakeFile(const std::string& path, int32_t format = 4, const char* password = "") {
  CreateDatabaseOfFormat(path, format);
  auto db = Connection::Open(path, OpenMode::kReadWrite);
  db->Exec(kSchema);
  if (*password) PasswordLock(*db).Change(Secret(), Secret(password));
}

TEST(WorkspaceTest, OpensEachFormatWithItsVersionAndHoldsTheFileUntilClose) {
  DBEngine engine;
  EXPECT_EQ(ErrorOf([&] { engine.Workspaces(1); }), 3265);
  Workspace& workspace = engine.Workspaces(0);
  testing::TempDir dir;
  const char* versions[] = {"1.0", "1.1", "2.0", "3.0"};
  for (int32_t format = 1; format <= 4; ++format) {
    const std::string path = dir.File("f" + std::to_string(format) + ".mdb");
    MakeFile(path, format);
    auto db = workspace.OpenDatabase(path, true, false, ";pwd=");
    EXPECT_EQ(db->Version(), versions[format - 1]);
    // The first database is still held here, so a second open is refused even from the same
    // workspace.
    EXPECT_EQ(ErrorOf([&] { workspace.OpenDatabase(path, true, false, ""); }), kFileInUse);
  }
  // The database pointers of the loop are gone already; what is tested is that f1.mdb can be
  // opened again after the workspace closes.
  workspace.Close();
  auto again = workspace.OpenDatabase(dir.File("f1.mdb"), true, false, "");
  EXPECT_EQ(again->CountRows("Orders"), 5);
  again->Close();
  // Version checks IsOpen before it reads the header, so a closed database throws although its
  // file is still there.
  EXPECT_EQ(ErrorOf([&] { again->Version(); }), 3420);
}

TEST(WorkspaceTest, APasswordLockedFileOpensOnlyWithItsPassword) {
  testing::TempDir dir;
  const std::string path = dir.File("locked.mdb");
  MakeFile(path, 4, "open sesame");
  const std::string before = Bytes(path);
  DBEngine engine;
  Workspace& workspace = engine.Workspaces(0);
  // This is a prefix of the right password, so a partial match must not be enough.
  EXPECT_EQ(ErrorOf([&] { workspace.OpenDatabase(path, true, false, ";pwd=open"); }),
            kInvalidPassword);
  EXPECT_EQ(ErrorOf([&] { workspace.OpenDatabase(path, true, false, ";pwd="); }), kInvalidPassword);
  // The refused attempts must not have written to the file.
  EXPECT_EQ(Bytes(path), before);
  auto db = workspace.OpenDatabase(path, true, false, ";pwd=open sesame");
  EXPECT_EQ(db->TableDefs().Item("Customers")->Fields().Count(), 3);
}

TEST(DatabaseRecordsTest, RecordsetsTakeTheirDefinitionsFromTheTable) {
  testing::TempDir dir;
  const std::string path = dir.File("r.mdb");
  MakeFile(path);
  // The engine is a temporary that ends with this statement; the database has to stay usable
  // without it.
  auto db = DBEngine().Workspaces(0).OpenDatabase(path, true, false, "");
  auto rs = db->OpenRecordset("Customers", {"Name"});
  RecordField& name = rs->Fields("Name");
  EXPECT_EQ(name.Type(), dbText);
  EXPECT_EQ(name.Size(), 5);
  EXPECT_FALSE(name.AllowZeroLength());
  EXPECT_EQ(ErrorOf([&] { rs->Fields("Since"); }), 3265);
  rs->Edit();
  // Seven characters against a size of 5: length and emptiness are refused when the value is set,
  // but a null only at Update.
  EXPECT_EQ(ErrorOf([&] { name.SetValue("Annabel"); }), 3163);
  EXPECT_EQ(ErrorOf([&] { name.SetValue(""); }), 3315);
  name.SetValue(Value());
  EXPECT_EQ(ErrorOf([&] { rs->Update(); }), 3314);
  rs->Close();

  auto orders = db->OpenRecordset("Orders");
  EXPECT_EQ(orders->FieldCount(), 3);
  orders->FindFirst({{"No", "11"}});
  ASSERT_FALSE(orders->NoMatch());
  orders->Edit();
  orders->Fields("Qty").SetValue(int64_t{0});
  try {
    orders->Update();
    ADD_FAILURE() << "updated";
  } catch (const Error& error) {
    // The name of the CHECK constraint comes back as the error's description.
    EXPECT_EQ(error.number(), 3317);
    EXPECT_EQ(error.description(), "Quantity must be positive");
  }
  orders->Edit();
  // Order 10 exists, so the duplicate key shows at Update and not when the value is set.
  orders->Fields("No").SetValue(int64_t{10});
  EXPECT_EQ(ErrorOf([&] { orders->Update(); }), 3022);
  EXPECT_EQ(ErrorOf([&] { db->OpenRecordset("Nowhere"); }), 3265);
}

TEST(DatabaseRecordsTest, RecordsetsSeeAFieldAppendedJustBefore) {
  testing::TempDir dir;
  const std::string path = dir.File("a.mdb");
  MakeFile(path);
  auto db = DBEngine().Workspaces(0).OpenDatabase(path, true, false, "");
  auto table = db->TableDefs().Item("Customers");
  table->Fields().Append(table->CreateField("Notes", dbMemo));
  // OpenRecordset flushes the table before it lists the fields, so the new column is in the file
  // by the time rows are read.
  auto rs = db->OpenRecordset("Customers");
  EXPECT_EQ(rs->Fields("Notes").Type(), dbMemo);
  rs->Edit();
  rs->Fields("Notes").SetValue(int64_t{42});
  rs->Update();
  EXPECT_EQ(rs->Fields("Notes").GetValue(), Value("42"));
}

TEST(DatabaseRecordsTest, BulkDeletesReportTheRowsTheyTouched) {
  testing::TempDir dir;
  const std::string path = dir.File("b.mdb");
  MakeFile(path);
  auto db = DBEngine().Workspaces(0).OpenDatabase(path, true, false, "");
  EXPECT_EQ(db->DeleteRowsWithNull("Orders", {"Qty"}), 1);
  EXPECT_EQ(db->DeleteOrphans("Orders", "Customers", {{"ID", "Customer"}}), 1);  // order 12
  // Five rows less orders 14 and 12. Order 13 stays, because a null Customer is no orphan.
  EXPECT_EQ(db->CountRows("Orders"), 3);
  auto rs = db->OpenRecordset("Orders", {"No"});
  // In DAO a recordset's count is complete only once the last record has been visited.
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 3);
}

TEST(DatabaseRecordsTest, ACompactedLockedOldFileReopensWithItsSchemaAndRows) {
  testing::TempDir dir;
  const std::string source = dir.File("old.mdb");
  const std::string destination = dir.File("temp.mdb");
  MakeFile(source, 2, "pw");
  DBEngine engine;
  engine.CompactDatabase(source, destination, "", dbVersion30, ";pwd=pw");
  // The compacted file opens with the source's password, though it was given only once.
  auto db = engine.Workspaces(0).OpenDatabase(destination, true, false, ";pwd=pw");
  EXPECT_EQ(db->Version(), "3.0");
  EXPECT_EQ(db->TableDefs().Item("Orders")->Indexes().Item("PrimaryKey")->Primary(), true);
  EXPECT_EQ(db->CountRows("Customers"), 2);
  EXPECT_EQ(db->CountRows("Orders"), 5);
}

TEST(DatabaseRecordsCountTest, CountingRowsOfATableWaitingForItsRebuildCopiesNothing) {
  testing::TempDir dir;
  const std::string path = dir.File("count.db");
  Connection::Open(path, OpenMode::kCreate)
      ->Exec("CREATE TABLE t (a INT, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y');");
  auto db = SqliteDatabase::Attach(Connection::Open(path, OpenMode::kReadWrite));
  // The new rule leaves the table waiting for a rebuild, the state in which CountRows must count
  // the stored rows without flushing.
  db->TableDefs().Item("t")->Fields().Item("b")->SetValidationRule("\"b\" <> ''");
  EXPECT_EQ(db->CountRows("t"), 2);
  EXPECT_EQ(db->RowsCopied(), 0);
  db->Close();
}

}  // namespace
}  // namespace dbupdate::dao
