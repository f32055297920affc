/*
 * Runs DBEngine::CompactDatabase on small databases built in temporary folders. Successful copies
 * are judged by a text dump of schema and rows taken from source and destination; refused ones by
 * their error number and by the source's bytes and the folder's file count staying the same. The
 * helpers close their connections before they return, which matters because a source held open
 * elsewhere makes the compaction fail with kFileInUse.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dao/sqlite/workspace.h"
#include "dao/storage/file_format.h"
#include "dao/storage/file_open.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

// Binary mode keeps every byte as stored; the empty braces are the end-of-stream iterator. A file
// that cannot be opened reads as an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The rows carry values a poor copy could spoil: a doubled quote, accented letters, NULLs and
// 1e100.
void MakeSource(const std::string& path, int32_t format, const char* password) {
  CreateDatabaseOfFormat(path, format);
  auto db = Connection::Open(path, OpenMode::kReadWrite);
  db->Exec(
      "CREATE TABLE \"Customer list\" (ID INTEGER PRIMARY KEY, Name VARCHAR(40) NOT NULL,"
      " Since DATETIME, Rate DOUBLE);"
      "CREATE TABLE Orders (No INT, Customer INT CONSTRAINT \"CustomerOrders\""
      " REFERENCES \"Customer list\" (ID), Qty SMALLINT CONSTRAINT \"Qty must be positive\""
      " CHECK (Qty > 0), CONSTRAINT PrimaryKey PRIMARY KEY (No));"
      "CREATE INDEX ByName ON \"Customer list\" (Name DESC);"
      "INSERT INTO \"Customer list\" VALUES (1, 'O''Brien', '2000-01-01 00:00:00', 0.25),"
      " (2, 'Núñez', NULL, 1e100);"
      "INSERT INTO Orders VALUES (10, 1, 3), (11, 2, 5), (12, NULL, 1);");
  // Set last, with an empty old password because the new file has none; an empty password leaves
  // the file unlocked.
  if (*password) PasswordLock(*db).Change(Secret(), Secret(password));
}

// Every schema entry and every row, as text, in a fixed order.
std::string Dump(const std::string& path, const char* password) {
  // The MSysDbUpdate entry is filtered out, so a difference in it between source and copy does not
  // show in this dump.
  auto db = OpenDatabaseFile(path, true, true, Secret(password));
  std::string out;
  auto schema = db->Prepare(
      "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE name <> 'MSysDbUpdate'"
      " ORDER BY name");
  while (schema.Step()) {
    out +=
        schema.Text(0) + "|" + schema.Text(1) + "|" + schema.Text(2) + "|" + schema.Text(3) + "\n";
  }
  for (const char* table : {"\"Customer list\"", "Orders"}) {
    auto rows = db->Prepare(std::string("SELECT * FROM ") + table + " ORDER BY 1");
    while (rows.Step()) {
      // The type goes in beside the text, because an integer 1 and the text '1' would otherwise
      // look the same.
      for (int i = 0; i < rows.ColumnCount(); ++i)
        out += std::to_string(rows.ColumnType(i)) + ":" + rows.Text(i) + ";";
      out += "\n";
    }
  }
  // A sound database answers with the single row "ok", which is why a dump is expected to end in
  // it.
  auto check = db->Prepare("PRAGMA integrity_check");
  check.Step();
  out += check.Text(0);
  return out;
}

// Returns 0 when the file opens; the connection is dropped at once.
int32_t OpenError(const std::string& path, const char* password) {
  try {
    OpenDatabaseFile(path, true, false, Secret(password));
    return 0;
  } catch (const Error& error) {
    return error.number();
  }
}

struct CompactCase {
  int32_t source_format;
  int32_t options;
  int32_t expected_format;
  const char* password;
};

TEST(CompactTest, EachFormatCompactsIntoTheNamedOneWithSchemaRowsAndLock) {
  // The version option picks the format: dbVersion10, 11, 20 and 30 give 1, 2, 3 and 4, and 0
  // keeps the source's own. The password "p;w" checks that a semicolon does not cut off what
  // follows ";pwd=".
  const CompactCase cases[] = {
      {1, dbVersion30, 4, ""},
      {2, dbVersion30, 4, ""},
      {3, dbVersion30, 4, "pw"},
      {4, dbVersion30, 4, ""},
      {4, dbVersion10, 1, "pw"},
      {4, dbVersion11, 2, ""},
      {4, dbVersion20, 3, ""},
      {1, dbVersion10, 1, ""},
      {2, dbVersion20, 3, "p;w"},
      {3, 0, 3, ""},
      {1, 0, 1, ""},
      {4, 0, 4, ""},
  };
  DBEngine engine;
  for (const CompactCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.source_format) + " with options " + std::to_string(c.options));
    testing::TempDir dir;
    const std::string source = dir.File("source.mdb");
    const std::string destination = dir.File("temp.mdb");
    MakeSource(source, c.source_format, c.password);
    const std::string before = Dump(source, c.password);
    engine.CompactDatabase(source, destination, "", c.options,
                           *c.password ? std::string(";pwd=") + c.password : std::string());
    EXPECT_EQ(ReadSchemaFormat(destination), c.expected_format);
    EXPECT_EQ(Dump(destination, c.password), before);
    // The two dumps are equal, so this covers the integrity of the copy as well.
    EXPECT_TRUE(before.ends_with("ok"));
    if (*c.password) {
      // The lock travelled with the data: the copy refuses an empty password.
      EXPECT_EQ(OpenError(destination, ""), kInvalidPassword);
    }
    // Just the source and the destination: no scratch file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  }
}

int32_t CompactError(DBEngine& engine, const std::string& source, const std::string& destination,
                     const std::string& password) {
  try {
    engine.CompactDatabase(source, destination, "", dbVersion30, password);
    return 0;
  } catch (const Error& error) {
    return error.number();
  }
}

TEST(CompactTest, RefusalsLeaveNoDestinationAndTouchNothing) {
  testing::TempDir dir;
  DBEngine engine;
  const std::string source = dir.File("s.mdb");
  MakeSource(source, 4, "right");
  const std::string existing = dir.File("existing.mdb");
  std::ofstream(existing) << "keep me";
  const std::string source_bytes = Bytes(source);

  // The destination is checked before the source is opened, so an existing file is refused
  // whatever the password.
  EXPECT_EQ(CompactError(engine, source, existing, ";pwd=right"), 3204);
  EXPECT_EQ(Bytes(existing), "keep me");
  // A source named as its own destination counts as existing.
  EXPECT_EQ(CompactError(engine, source, source, ";pwd=right"), 3204);
  EXPECT_EQ(CompactError(engine, source, dir.File("new.mdb"), ";pwd=wrong"), kInvalidPassword);
  EXPECT_EQ(CompactError(engine, source, dir.File("new.mdb"), ""), kInvalidPassword);
  EXPECT_EQ(CompactError(engine, dir.File("none.mdb"), dir.File("new.mdb"), ""), kFileNotFound);
  // The source opens first, so the right password is needed to reach this error, which comes from
  // failing to create the scratch file in a folder that does not exist.
  EXPECT_EQ(CompactError(engine, source, dir.File("no/such/folder.mdb"), ";pwd=right"), 3044);
  {
    // Held to the end of the block, so the compaction meets a source in use.
    auto held = OpenDatabaseFile(source, true, false, Secret("right"));
    EXPECT_EQ(CompactError(engine, source, dir.File("new.mdb"), ";pwd=right"), kFileInUse);
  }
  EXPECT_EQ(Bytes(source), source_bytes);
  // Still s.mdb and existing.mdb alone after all the refusals.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// SQLite's VACUUM INTO refuses a table with generated columns from a
// read-only connection; the compaction copies such a table all the same.
TEST(CompactTest, CopiesTablesWithGeneratedColumns) {
  testing::TempDir dir;
  const std::string source = dir.File("source.db");
  const std::string copy = dir.File("copy.db");
  {
    // The block closes this connection before the compaction opens the file.
    auto db = Connection::Open(source, OpenMode::kCreate);
    db->Exec(
        "CREATE TABLE m (id INTEGER PRIMARY KEY, v REAL, twice REAL AS (v * 2),"
        " label TEXT, kept TEXT AS (upper(label)) STORED);"
        "INSERT INTO m (v, label) VALUES (1.5, 'a'), (2, 'b');");
  }
  DBEngine engine;
  engine.CompactDatabase(source, copy, "", dbVersion30, "");
  auto db = Connection::Open(copy, OpenMode::kReadOnly);
  auto rows = db->Prepare("SELECT group_concat(twice || kept, ',') FROM m");
  ASSERT_TRUE(rows.Step());
  // 1.5 and 2 doubled are 3.0 and 4.0, since v is REAL, and the labels come back in capitals.
  EXPECT_EQ(rows.Text(0), "3.0A,4.0B");
}

}  // namespace
}  // namespace dbupdate::dao
