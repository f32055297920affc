#include "dao/storage/sort_chunk.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

int64_t CacheSize(Connection& db) {
  auto stmt = db.Prepare("PRAGMA cache_size");
  stmt.Step();
  return stmt.Int(0);
}

struct CacheCase {
  const char* name;
  int64_t before;  // as PRAGMA cache_size is set: negative KiB, positive pages
  int64_t inside;
};

// Pages of 4096 bytes: 8192 pages are 32 MiB, 500 pages less than the chunk.
const CacheCase kCacheCases[] = {
    {"a large cache in KiB is shrunk", -16384, -kSortChunkKib},
    {"a large cache in pages is shrunk", 8192, -kSortChunkKib},
    {"a cache of the chunk's size stays", -kSortChunkKib, -kSortChunkKib},
    {"a smaller cache in KiB stays", -1024, -1024},
    {"a smaller cache in pages stays", 500, 500},
};

TEST(SortChunkTest, ShrinksOnlyALargerCacheAndGivesItsSizeBack) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("a.db"), OpenMode::kCreate);
  db->Exec("PRAGMA page_size = 4096; CREATE TABLE t (v)");
  for (const auto& c : kCacheCases) {
    db->Exec("PRAGMA cache_size = " + std::to_string(c.before));
    {
      SortChunk chunk(*db);
      EXPECT_EQ(CacheSize(*db), c.inside) << c.name;
    }
    EXPECT_EQ(CacheSize(*db), c.before) << c.name;
  }
}

TEST(SortChunkTest, AScopeLeftByAnExceptionGivesTheSizeBack) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("a.db"), OpenMode::kCreate);
  db->Exec("PRAGMA cache_size = -65536");
  EXPECT_THROW(
      {
        SortChunk chunk(*db);
        throw std::runtime_error("left");
      },
      std::runtime_error);
  EXPECT_EQ(CacheSize(*db), -65536);
}

// The transaction's work held in the large cache survives its shrinking:
// an index built inside the scope over rows not yet written to the file
// finds them all, and the commit keeps them.
TEST(SortChunkTest, DirtyPagesOfTheOpenTransactionSurviveTheScope) {
  testing::TempDir dir;
  const std::string path = dir.File("a.db");
  {
    auto db = Connection::Open(path, OpenMode::kCreate);
    db->Exec("PRAGMA cache_size = -65536; CREATE TABLE t (v)");
    db->Exec("BEGIN");
    db->Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000)"
        " INSERT INTO t SELECT hex(randomblob(16)) || i FROM n");
    {
      SortChunk chunk(*db);
      db->Exec("CREATE UNIQUE INDEX ByV ON t (v)");
    }
    db->Exec("COMMIT");
  }
  auto db = Connection::Open(path, OpenMode::kReadOnly);
  auto check = db->Prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check.Step());
  EXPECT_EQ(check.Text(0), "ok");
  auto count = db->Prepare("SELECT count(*) FROM t INDEXED BY ByV WHERE v > ''");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.Int(0), 200000);
}

}  // namespace
}  // namespace dbupdate::dao
