#include "dao/storage/database_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao {
namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Journals SQLite itself wrote: one left mid-transaction, which rolls its
// file back, and one an exclusive connection keeps after its commit.
TEST(DatabaseFileTest, OnlyAJournalWithItsHeaderMayRollBack) {
  testing::TempDir dir;
  const std::string path = dir.File("t.db");
  const std::string journal = path + "-journal";
  std::string hot;
  {
    auto db = Connection::Open(path, OpenMode::kCreate);
    db->Exec(
        "CREATE TABLE t (v); INSERT INTO t VALUES (zeroblob(4000));"
        "INSERT INTO t SELECT v FROM t; INSERT INTO t SELECT v FROM t;");
    db->Exec("PRAGMA cache_size = 1; BEGIN; UPDATE t SET v = zeroblob(4001);");
    // The small cache has spilled changed pages into the file: only the
    // journal can undo them now.
    hot = testing::FileBytes(journal);
    db->Exec("ROLLBACK");
  }
  std::string spent;
  {
    auto db = Connection::Open(path, OpenMode::kReadWrite);
    db->Exec("PRAGMA locking_mode = EXCLUSIVE; UPDATE t SET v = 1;");
    spent = testing::FileBytes(journal);
  }
  ASSERT_GE(hot.size(), 8u);
  ASSERT_GE(spent.size(), 8u);
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no journal
    bool may_roll_back;
  };
  const Case cases[] = {
      {"mid-transaction", hot, true},  {"kept after an exclusive commit", spent, false},
      {"empty", std::string(), false}, {"shorter than a header", hot.substr(0, 5), false},
      {"none", std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(journal);
    if (c.bytes) WriteBytes(journal, *c.bytes);
    EXPECT_EQ(JournalMayRollBack(journal), c.may_roll_back) << c.name;
  }
}

}  // namespace
}  // namespace dbupdate::dao
