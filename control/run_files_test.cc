#include "control/run_files.h"

#include <gtest/gtest.h>

#include "dbupdate/error.h"
#include "tests/support/error_from.h"

namespace dbupdate {
namespace {

struct NameCase {
  const char* database;
  const char* backup;
  const char* scratch;
};

TEST(RunFilesTest, BackupAndScratchBesideTheDatabase) {
  const NameCase cases[] = {
      {"/data/app/shop.mdb", "/data/app/shop.bak", "/data/app/temp.mdb"},
      {"shop.mdb", "shop.bak", "temp.mdb"},
      {"/data/app/data.db", "/data/app/dat.bak", "/data/app/temp.mdb"},
      {"c:shop.mdb", "c:shop.bak", "temp.mdb"},
      {"dir/a.db", "dir/.bak", "dir/temp.mdb"},
      {"/data/año.dbñ", "/data/año.bak", "/data/temp.mdb"},
  };
  for (const NameCase& c : cases) {
    const RunFiles files = RunFilesFor(c.database);
    EXPECT_EQ(files.backup, c.backup) << c.database;
    EXPECT_EQ(files.scratch, c.scratch) << c.database;
  }
}

TEST(RunFilesTest, ANameShorterThanFourCharactersIsError5) {
  for (const char* database : {"/data/db", "abc", "/data/", "/data/ñañ"}) {
    const Error e = testing::ErrorFrom([&] { RunFilesFor(database); });
    EXPECT_EQ(e.number(), 5) << database;
    EXPECT_NE(e.description().find(database), std::string::npos);
  }
}

}  // namespace
}  // namespace dbupdate
