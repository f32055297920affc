/*
 * Checks backup names against a table of cases, and the run's paths against real files and a link
 * in a temporary directory.
 */
#include "control/run_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

TEST(RunFilesTest, TheBackupNameReplacesTheExtensionOrAddsOne) {
  struct Case {
    const char* name;
    int attempt;
    const char* backup;
  };
  // "shop.bak" with attempt 0 gives its own name back, so a backup name can equal the target's;
  // only later attempts differ from it.
  const Case cases[] = {
      {"shop.db", 0, "shop.bak"},
      {"shop.mdb", 0, "shop.bak"},
      {"data.sqlite3", 0, "data.bak"},
      {"notes", 0, "notes.bak"},
      {"abc", 0, "abc.bak"},
      {"a", 0, "a.bak"},
      {".profile", 0, ".profile.bak"},
      {"archive.tar.gz", 0, "archive.tar.bak"},
      {"año.dbñ", 0, "año.bak"},
      {"shop.bak", 0, "shop.bak"},
      {"shop.db", 1, "shop-1.bak"},
      {"notes", 12, "notes-12.bak"},
      {"my shop.v2.db", 3, "my shop.v2-3.bak"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackupName(c.name, c.attempt), c.backup) << c.name << " " << c.attempt;
  }
}

TEST(RunFilesTest, ScratchNamesAreHiddenBesideTheFileALinkLeadsTo) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "data");
  const std::string real = dir.File("data/shop.db");
  std::ofstream(real) << "x";
  std::filesystem::create_symlink(real, dir.File("link.db"));
  // The expected paths are made canonical too, because the temporary directory may itself lie
  // behind a link.
  const std::string canonical = std::filesystem::canonical(real).string();
  const std::string folder = std::filesystem::canonical(dir.path() / "data").string() + "/";
  for (const std::string& given : {real, dir.File("link.db")}) {
    const RunFiles files = RunFilesFor(given);
    EXPECT_EQ(files.target, canonical) << given;
    EXPECT_EQ(files.folder, folder) << given;
    EXPECT_EQ(files.scratch_prefix, folder + ".shop.db.dbupdate-") << given;
  }
  // A path that leads to no file comes back as given, still relative and without an error, and the
  // scratch prefix is built from it all the same.
  const RunFiles missing = RunFilesFor("nowhere/none.db");
  EXPECT_EQ(missing.target, "nowhere/none.db");
  EXPECT_EQ(missing.scratch_prefix, "nowhere/.none.db.dbupdate-");
}

}  // namespace
}  // namespace dbupdate
