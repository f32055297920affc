/*
 * Round-trips files of formats 1 to 4 through creating, writing and reading, and fixes what the
 * options, a refused raise and a missing path give. ReadSchemaFormat takes the number from the
 * file on disk, so the writing connection is closed before it is asked. The tests that need a path
 * take it from a temporary directory of their own.
 */
#include "dao/storage/file_format.h"

#include <gtest/gtest.h>

#include "dao/model/objects.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

TEST(FileFormatTest, FilesOfEachFormatReadBackWithTheirRows) {
  const char* versions[] = {"1.0", "1.1", "2.0", "3.0"};
  for (int32_t format = 1; format <= 4; ++format) {
    SCOPED_TRACE(format);
    testing::TempDir dir;
    const std::string path = dir.File("f.db");
    CreateDatabaseOfFormat(path, format);
    EXPECT_EQ(ReadSchemaFormat(path), format);
    {
      auto db = Connection::Open(path, OpenMode::kReadWrite);
      // SQLite ignores DESC in an index below format 4 and honours it at 4, so the index is laid
      // out differently while the ordered read below must give "ba" in each format.
      db->Exec(
          "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT DEFAULT 'x');"
          "CREATE INDEX i ON t (v DESC);"
          "INSERT INTO t (k, v) VALUES (1, 'a'), (2, 'b');");
    }
    EXPECT_EQ(ReadSchemaFormat(path), format);
    EXPECT_EQ(VersionText(ReadSchemaFormat(path)), versions[format - 1]);
    auto db = Connection::Open(path, OpenMode::kReadOnly);
    auto check = db->Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.Text(0), "ok");
    auto rows = db->Prepare("SELECT group_concat(v, '') FROM (SELECT v FROM t ORDER BY v DESC)");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Text(0), "ba");
  }
}

TEST(FileFormatTest, RefusesToRaiseAnOldFileToTheCurrentFormat) {
  testing::TempDir dir;
  const std::string path = dir.File("old.db");
  CreateDatabaseOfFormat(path, 1);
  try {
    // A DESC index in a format 1 file is stored ascending and would be misread under format 4, so
    // the number must stay 1.
    RaiseSchemaFormat(path, 4);
    ADD_FAILURE() << "raised";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 3000);
  }
  EXPECT_EQ(ReadSchemaFormat(path), 1);
}

TEST(FileFormatTest, OptionsNameTheFormat) {
  EXPECT_EQ(FormatForOptions(dbVersion10), 1);
  EXPECT_EQ(FormatForOptions(dbVersion11), 2);
  EXPECT_EQ(FormatForOptions(dbVersion20), 3);
  EXPECT_EQ(FormatForOptions(dbVersion30), 4);
  EXPECT_EQ(FormatForOptions(0), 0);
  EXPECT_EQ(VersionText(7), "");
}

TEST(FileFormatTest, MissingFileIs3024) {
  testing::TempDir dir;
  try {
    ReadSchemaFormat(dir.File("none.db"));
    ADD_FAILURE() << "read";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), 3024);
  }
}

}  // namespace
}  // namespace dbupdate::dao
