// The files a run leaves behind, one test per way a run can end.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "control/file_ops.h"
#include "dao/storage/connection.h"
#include "dao/storage/file_format.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::FileBytes;
using testing::RunFixture;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Removes the seams' faults however a test ends.
class DoUpdateTest : public ::testing::TestWithParam<bool> {
 protected:
  // Both hooks are set through static or free functions and so outlive a test. An ASSERT_ that
  // fails leaves the test body at once, so only the destructor is sure to run before the next test
  // starts its own run.
  ~DoUpdateTest() override {
    files::SetFaultHook({});
    dao::Connection::SetFaultHook({});
  }
  // True when the run must leave its backup behind. Each TEST_P runs once with false and once with
  // true, since the state of the target must not depend on this setting.
  bool save_backup() const { return GetParam(); }
};

// Makes the final compaction (or a conversion) fail as on a full disk.
void FailCompaction() {
  // The hook gets the statement's text and returns an SQLite result code: SQLITE_OK lets the
  // statement through, another code fails it. The match is on the exact upper-case start of the
  // text.
  dao::Connection::SetFaultHook(
      [](std::string_view sql) { return sql.starts_with("VACUUM") ? SQLITE_FULL : SQLITE_OK; });
}

// Makes the backup copy fail as in a read-only folder.
void FailBackupCopy(const std::string& backup) {
  // The path is captured by value because the hook is called long after this function has
  // returned. A hook result of 0 lets the call proceed, and an errno value makes it fail. Other
  // files can still be created, since only this one name is refused.
  files::SetFaultHook([backup](std::string_view call, const std::string& path) {
    return call == "create" && path == backup ? EROFS : 0;
  });
}

// Holds for runs that end with the target as it was. The comparison is of bytes, not of rows, so a
// test that alters the target after the fixture is built must read run.original again before the
// run.
void ExpectOriginalAndBackup(const RunFixture& run, bool save_backup) {
  EXPECT_EQ(FileBytes(run.target), run.original);
  EXPECT_EQ(Exists(run.backup), save_backup);
  if (save_backup) {
    EXPECT_EQ(FileBytes(run.backup), run.original);
  }
}

TEST_P(DoUpdateTest, CompletedTheTargetIsUpdatedAndCompacted) {
  RunFixture run;
  run.control.SetSaveBackup(save_backup());
  run.control.SetAutoShowSummary(true);
  run.host.AnswerMessageBox(kMbResultOk);
  // Run returns an empty optional when it completes, so ASSERT_FALSE here means that there was no
  // error.
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kUpdated);
  EXPECT_EQ(run.TargetTables(), (std::vector<std::string>{"Categories", "Customers", "Lines"}));
  // The two rows survive, and the third column, which the run added, is NULL in both.
  EXPECT_EQ(run.QueryTarget("SELECT * FROM Customers"),
            (std::vector<std::string>{"1|Ana|NULL", "2|Ben|NULL"}));
  EXPECT_EQ(Exists(run.backup), save_backup());
  if (save_backup()) {
    EXPECT_EQ(FileBytes(run.backup), run.original);
  }
  EXPECT_TRUE(run.LeftScratch().empty());
  EXPECT_TRUE(run.host.CallsStartingWith("keep-or-discard").empty());
  // The prefix picks out the summary among the message boxes. Categories is the table the run
  // created, hence the count of 1 looked for in its text.
  const auto boxes = run.host.CallsStartingWith("box:0:Deleted relations: 0\r\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Added tables: 1\r\n"), std::string::npos);
  EXPECT_NE(run.control.ElapsedTime(), "");
}

TEST_P(DoUpdateTest, IncompleteAndKeptThePartialUpdateIsCompacted) {
  RunFixture run(testing::kIncompleteReferenceSql);
  run.control.SetSaveBackup(save_backup());
  // With this reference and dbuNoCreate the run cannot finish all its work, which is what makes it
  // ask whether to keep or discard.
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  run.host.AnswerMessageBox(kMbResultOk);
  run.host.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kKeep);
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kKept);
  EXPECT_EQ(run.host.CallsStartingWith("keep-or-discard").size(), 1u);
  // Rows and structure are checked apart: Lines must still hold three rows, and the Email field
  // added before the run fell short must stay in the kept file.
  EXPECT_EQ(run.QueryTarget("SELECT COUNT(*) FROM Lines"), std::vector<std::string>{"3"});
  EXPECT_EQ(run.QueryTarget("SELECT name FROM pragma_table_info('Customers') WHERE name='Email'"),
            std::vector<std::string>{"Email"});
  EXPECT_EQ(Exists(run.backup), save_backup());
  EXPECT_TRUE(run.LeftScratch().empty());
}

TEST_P(DoUpdateTest, IncompleteAndDiscardedTheTargetIsTheBackup) {
  RunFixture run(testing::kIncompleteReferenceSql);
  run.control.SetSaveBackup(save_backup());
  run.control.SetAutoShowSummary(true);
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  run.host.AnswerMessageBox(kMbResultOk);
  // A value set before the run, so that the check at the end can tell a pointer put back from one
  // merely reset.
  run.host.SetMousePointer(5);
  run.host.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kDiscard);
  ASSERT_FALSE(run.Run());
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kDiscarded);
  ExpectOriginalAndBackup(run, save_backup());
  EXPECT_TRUE(run.LeftScratch().empty());
  // The summary was asked for, yet a discarded run shows none, because its changes are no longer
  // in the file. The counter keeps its value all the same: AddedFields is 1 although the restored
  // target lacks that field.
  EXPECT_TRUE(run.host.CallsStartingWith("box:0:Deleted relations").empty());
  EXPECT_EQ(run.control.CounterValue(Counter::AddedFields), 1);
  EXPECT_EQ(run.host.pointer(), 5);
  EXPECT_EQ(run.host.CallsStartingWith("unload").size(), 1u);
}

TEST_P(DoUpdateTest, AnErrorInTheEngineRestoresTheTarget) {
  RunFixture run;
  run.control.SetSaveBackup(save_backup());
  // Both conditions are needed: statements that only mention Categories go through, and so does
  // the creation of other objects. The failure thus comes in the middle of the engine's work.
  dao::Connection::SetFaultHook([](std::string_view sql) {
    return sql.find("Categories") != std::string_view::npos && sql.starts_with("CREATE")
               ? SQLITE_IOERR
               : SQLITE_OK;
  });
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  EXPECT_NE(error->number(), 0);
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kError);
  ExpectOriginalAndBackup(run, save_backup());
}

// Mended: the backup goes only after the compacted file has replaced the
// target, so a full disk at the compaction puts the target back whatever
// SaveBackup says.
TEST_P(DoUpdateTest, AFailedFinalCompactionPutsTheTargetBack) {
  RunFixture run;
  run.control.SetSaveBackup(save_backup());
  // The structure has been updated by the time the compaction runs, so equal bytes afterwards show
  // that none of that work is left in the target.
  FailCompaction();
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  ExpectOriginalAndBackup(run, save_backup());
}

TEST_P(DoUpdateTest, AFailedReplacementByTheCompactedFilePutsTheTargetBack) {
  RunFixture run;
  run.control.SetSaveBackup(save_backup());
  // The hook compares paths as text, so the target's name is resolved first. A different spelling
  // of the same file would match no call, and the run would complete without the expected error.
  const std::string target = std::filesystem::canonical(run.target).string();
  bool failed = false;
  files::SetFaultHook([&](std::string_view call, const std::string& path) {
    // Only the compacted file's rename fails, not the restore after it.
    if (call != "rename" || path != target || failed) return 0;
    // Set at the first match, so later renames onto the target succeed. Without it the restore
    // would fail as well and the test could not see the target put back.
    failed = true;
    return ENOSPC;
  });
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  // The ENOSPC from the hook must reach the caller as kErrDiskFull; the restore that follows the
  // failure must not replace it with a result of its own.
  EXPECT_EQ(error->number(), kErrDiskFull);
  ExpectOriginalAndBackup(run, save_backup());
}

TEST_P(DoUpdateTest, ATargetThatCannotBeOpenedIsReplacedByItsBackup) {
  RunFixture run;
  testing::LockWithPassword(run.target, "right");
  // Locking rewrites the file, so the bytes to compare with are those of the locked target, not
  // the ones the fixture recorded.
  run.original = FileBytes(run.target);
  run.control.SetSaveBackup(save_backup());
  run.control.SetDBToUpdatePassword("wrong");
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number(), 3031);
  ExpectOriginalAndBackup(run, save_backup());
}

TEST_P(DoUpdateTest, AReferenceThatCannotBeOpenedLeavesTheTargetAsItWas) {
  RunFixture run;
  // The old content is cut off and replaced by 4096 bytes without an SQLite header, so the file
  // exists but is no database. The temporary stream closes at the end of the statement, before the
  // run reads the file.
  std::ofstream(run.reference, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  run.control.SetSaveBackup(save_backup());
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  ExpectOriginalAndBackup(run, save_backup());
}

TEST_P(DoUpdateTest, AFailedConversionLeavesTheUnconvertedFile) {
  RunFixture run;
  testing::MakeOldFormatDatabase(run.target, testing::kTargetSql, 3);
  run.original = FileBytes(run.target);
  run.control.SetSaveBackup(save_backup());
  run.control.SetConvertOldVersions(true);
  // The conversion also works by a VACUUM and comes before the final one, so here the same fault
  // stops the run at the conversion.
  FailCompaction();
  const std::optional<Error> error = run.Run();
  ASSERT_TRUE(error);
  ExpectOriginalAndBackup(run, save_backup());
  EXPECT_EQ(dao::ReadSchemaFormat(run.target), 3);
}

TEST_P(DoUpdateTest, ADiscardedConvertedFileIsBackInItsOldFormat) {
  RunFixture run(testing::kIncompleteReferenceSql);
  testing::MakeOldFormatDatabase(run.target, testing::kTargetSql, 3);
  run.original = FileBytes(run.target);
  run.control.SetSaveBackup(save_backup());
  run.control.SetConvertOldVersions(true);
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  run.host.AnswerMessageBox(kMbResultOk);
  run.host.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kDiscard);
  ASSERT_FALSE(run.Run());
  // Proves that the conversion took place. Without this check the byte comparison would also pass
  // for a run that had never converted the file.
  EXPECT_TRUE(run.host.CallsStartingWith("text:Converting database version 2.0").size() == 1);
  ExpectOriginalAndBackup(run, save_backup());
}

// Bool() gives false and true; the function turns them into the suffixes NotKept and Kept, so a
// failing test's name tells which setting it ran with.
INSTANTIATE_TEST_SUITE_P(SaveBackup, DoUpdateTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Kept" : "NotKept";
                         });

// SaveBackup is not set here, so a failed copy does not stop the run. With nothing to go back to,
// a discard cannot be offered and the incomplete result is kept.
TEST(DoUpdateFilesTest, IncompleteWithoutABackupIsKeptWithoutAsking) {
  RunFixture run(testing::kIncompleteReferenceSql);
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  run.host.AnswerMessageBox(kMbResultOk);
  FailBackupCopy(run.backup);
  const std::optional<Error> error = run.Run();
  // These tests have no fixture class to clear the hook, so it is cleared by hand, and before the
  // first ASSERT_ that could leave the test.
  files::SetFaultHook({});
  ASSERT_FALSE(error);
  EXPECT_EQ(run.control.LastRunOutcome(), RunOutcome::kKept);
  EXPECT_TRUE(run.host.CallsStartingWith("keep-or-discard").empty());
  EXPECT_FALSE(Exists(run.backup));
  EXPECT_TRUE(run.LeftScratch().empty());
  EXPECT_EQ(run.QueryTarget("SELECT name FROM pragma_table_info('Customers') WHERE name='Email'"),
            std::vector<std::string>{"Email"});
}

// A backup left by an earlier run is older than the target: when this
// run's copy fails it is neither offered for a discard nor deleted.
TEST(DoUpdateFilesTest, AnOlderBackupIsNeverRestoredNorDeleted) {
  RunFixture run(testing::kIncompleteReferenceSql);
  // Text that no run would write, so the last comparison detects a backup that was overwritten as
  // well as one that was deleted.
  std::ofstream(run.backup, std::ios::binary) << "an older backup";
  run.control.SetRegisterDeletionForWrongValues(dbuNoCreate);
  run.host.AnswerMessageBox(kMbResultOk);
  FailBackupCopy(run.backup);
  const std::optional<Error> error = run.Run();
  files::SetFaultHook({});
  ASSERT_FALSE(error);
  EXPECT_TRUE(run.host.CallsStartingWith("keep-or-discard").empty());
  EXPECT_EQ(FileBytes(run.backup), "an older backup");
}

TEST(DoUpdateFilesTest, ARequiredBackupThatCannotBeMadeStopsTheRunBeforeAnyChange) {
  RunFixture run;
  run.control.SetSaveBackup(true);
  FailBackupCopy(run.backup);
  const std::optional<Error> error = run.Run();
  files::SetFaultHook({});
  ASSERT_TRUE(error);
  // The hook's EROFS arrives as kErrPermissionDenied, and the description must name the backup's
  // path so that the user learns which file could not be made.
  EXPECT_EQ(error->number(), kErrPermissionDenied);
  EXPECT_NE(error->description().find(run.backup), std::string::npos);
  EXPECT_EQ(FileBytes(run.target), run.original);
  EXPECT_FALSE(Exists(run.backup));
}

// A backup that only the run reads is not flushed; one that stays is,
// whether SaveBackup was on from the start or only at the end. A flush
// concerns the backup when it names the backup's name (a copy made for it)
// or the backup's file, known by its inode at its deletion or under its
// name when it stays.
TEST(DoUpdateFilesTest, OnlyABackupThatStaysIsFlushed) {
  struct Case {
    bool save_at_start;
    bool save_at_end;
    bool flushed;
  };
  // A flush is expected when either setting is true. In the last row the backup is made to stay
  // and so is flushed, although it is deleted in the end.
  const Case cases[] = {
      {false, false, false},
      {false, true, true},
      {true, true, true},
      {true, false, true},
  };
  for (const Case& c : cases) {
    RunFixture run;
    run.control.SetSaveBackup(c.save_at_start);
    // The text appears after the backup was taken and before its fate is decided, so a change made
    // here is what the run finds at its end.
    run.host.WhenText("Compacting database", [&] { run.control.SetSaveBackup(c.save_at_end); });
    std::set<ino_t> flushed;
    bool backup_name_flushed = false;
    // Stays empty until the backup's fate is known, which keeps "not flushed" apart from "never
    // seen".
    std::optional<bool> backup_flushed;
    const std::string backup_name = std::filesystem::path(run.backup).filename().string();
    files::SetFaultHook([&](std::string_view call, const std::string& path) {
      if (call == "fsync" && std::filesystem::path(path).filename() == backup_name) {
        backup_name_flushed = true;
      }
      struct stat status {};
      // Comes after the check by name, which needs no existing file. Directories are flushed too,
      // and their inodes must not enter the set.
      if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
      if (call == "fsync") flushed.insert(status.st_ino);
      // The hook runs before the call itself, so the file can still be read. Its content
      // identifies the backup, whatever name it has at that moment.
      if (call == "unlink" && FileBytes(path) == run.original) {
        backup_flushed = flushed.count(status.st_ino) > 0;
      }
      return 0;
    });
    ASSERT_FALSE(run.Run()) << c.save_at_start << c.save_at_end;
    files::SetFaultHook({});
    // A backup that stays is not unlinked under its final name, so its inode is looked up here
    // instead, replacing anything the hook noted.
    if (c.save_at_end) {
      struct stat status {};
      ASSERT_EQ(::stat(run.backup.c_str(), &status), 0) << c.save_at_start;
      EXPECT_EQ(FileBytes(run.backup), run.original) << c.save_at_start;
      backup_flushed = flushed.count(status.st_ino) > 0;
    }
    // Guards the dereference below: an empty value means that the backup was neither deleted nor
    // found.
    ASSERT_TRUE(backup_flushed) << c.save_at_start << c.save_at_end;
    EXPECT_EQ(*backup_flushed || backup_name_flushed, c.flushed)
        << c.save_at_start << c.save_at_end;
    EXPECT_TRUE(run.LeftScratch().empty()) << c.save_at_start << c.save_at_end;
  }
}

// Mended: any name gets a backup, its extension replaced by ".bak" or one
// added; a name another file already holds is passed over for a free one.
TEST(DoUpdateFilesTest, EveryNameGetsABackupThatTakesNoOtherFile) {
  struct Case {
    const char* target;
    std::vector<const char*> present;  // files of the user's, there before the run
    const char* backup;
  };
  // For shop.db with shop.bak and shop-1.bak present, the first two candidates are taken and
  // shop-2.bak is used. A target named shop.bak would be its own backup, so it gets shop-1.bak. In
  // the last row neither present file holds the name x.bak, so that name is free.
  const Case cases[] = {
      {"abc", {}, "abc.bak"},
      {"a", {}, "a.bak"},
      {"shop.db", {"shop.bak"}, "shop-1.bak"},
      {"shop.db", {"shop.bak", "shop-1.bak"}, "shop-2.bak"},
      {"shop.bak", {}, "shop-1.bak"},
      {"x.db", {"temp.mdb", "x.bak.tmp"}, "x.bak"},
  };
  for (const Case& c : cases) {
    RunFixture run;
    const std::string target = run.dir.File(c.target);
    if (target != run.target) std::filesystem::rename(run.target, target);
    // Each file's content includes its own name, so files that were swapped show up as well as
    // files that were overwritten.
    for (const char* name : c.present) std::ofstream(run.dir.File(name)) << "mine: " << name;
    run.control.SetDBToUpdate(target);
    run.control.SetSaveBackup(true);
    ASSERT_FALSE(run.Run()) << c.target;
    // canonical throws when the file does not exist, so a missing backup fails the test here.
    EXPECT_EQ(run.control.LastBackup(), std::filesystem::canonical(run.dir.File(c.backup)))
        << c.target;
    EXPECT_EQ(FileBytes(run.dir.File(c.backup)), run.original) << c.target;
    for (const char* name : c.present) {
      EXPECT_EQ(FileBytes(run.dir.File(name)), std::string("mine: ") + name) << c.target;
    }
    // Catches files left under any name. With two files of the user's the folder must hold 3 + 2 =
    // 5 entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.dir.path()), {}),
              static_cast<std::ptrdiff_t>(3 + c.present.size()))
        << c.target << ": the reference, the target, its backup and the user's files only";
  }
}

TEST(DoUpdateFilesTest, AnOldFormatIsKeptWithoutConversionAndConvertedWithIt) {
  for (bool convert : {false, true}) {
    // The reference is built from the target's own SQL, so the structures agree and the format is
    // the difference of interest.
    RunFixture run(testing::kTargetSql);
    testing::MakeOldFormatDatabase(run.target, testing::kTargetSql);
    run.control.SetConvertOldVersions(convert);
    ASSERT_FALSE(run.Run()) << convert;
    // Without conversion the final compaction must not raise the format by itself: it stays 1, and
    // becomes 4 only when asked for.
    EXPECT_EQ(dao::ReadSchemaFormat(run.target), convert ? 4 : 1);
    EXPECT_TRUE(run.LeftScratch().empty());
  }
}

// Any text is a password, blanks included: the one given right opens the
// file, in every step of the run that opens it, the conversion's too.
TEST(DoUpdateFilesTest, APasswordOfBlanksGivenRightIsAccepted) {
  struct Case {
    const char* password;
    const char* given;
    bool old_format;
    int32_t error;  // 0: the run completes
  };
  // The failing rows show that passwords are compared exactly: two blanks do not open a file
  // locked with three, nor does x open one locked with x between blanks. The row with a;pwd=b
  // shows that a password is not cut at a semicolon.
  const Case cases[] = {
      {"   ", "   ", false, 0}, {"   ", "   ", true, 0},          {" x ", " x ", true, 0},
      {"\t", "\t", false, 0},   {"a;pwd=b", "a;pwd=b", false, 0}, {"   ", "  ", false, 3031},
      {"   ", "", true, 3031},  {" x ", "x", false, 3031},
  };
  for (const Case& c : cases) {
    RunFixture run;
    // The order matters: the old-format file is made first, then locked, and its bytes are read
    // last, so that run.original is the file the run will meet.
    if (c.old_format) testing::MakeOldFormatDatabase(run.target, testing::kTargetSql, 3);
    testing::LockWithPassword(run.target, c.password);
    testing::LockWithPassword(run.reference, c.password);
    run.original = FileBytes(run.target);
    run.control.SetConvertOldVersions(true);
    run.control.SetDBToUpdatePassword(c.given);
    // The reference gets its right password in every row, so an error can only come from the one
    // given for the target.
    run.control.SetDBRefPassword(c.password);
    const std::optional<Error> error = run.Run();
    EXPECT_EQ(error ? error->number() : 0, c.error) << "[" << c.password << "] [" << c.given << "]";
    if (c.error != 0) {
      EXPECT_EQ(FileBytes(run.target), run.original);
    } else {
      // Holds for both kinds of row: an old file was converted to format 4, and a current one had
      // it already.
      EXPECT_EQ(dao::ReadSchemaFormat(run.target), 4);
      EXPECT_EQ(run.TargetTables(), (std::vector<std::string>{"Categories", "Customers", "Lines"}));
    }
    EXPECT_TRUE(run.LeftScratch().empty());
  }
}

}  // namespace
}  // namespace dbupdate
