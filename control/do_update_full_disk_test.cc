// A disk that fills up at each write of a run in turn, once through
// SQLite (a failing VFS) and once through the run's own file operations:
// every run reports the full disk, leaves the target as it was or as a
// whole run leaves it, and leaves no scratch file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>

#include "control/file_ops.h"
#include "dao/storage/connection.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/failing_vfs.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::RunFixture;

// Every schema entry and every row of the database, as text; opening it
// rolls back what a failed run left in a hot journal.
std::string Content(const std::string& path) {
  auto connection = dao::Connection::Open(path, dao::OpenMode::kReadWrite);
  std::string content;
  std::vector<std::string> tables;
  auto schema = connection->Prepare("SELECT type, name, sql FROM sqlite_schema ORDER BY name");
  while (schema.Step()) {
    content += schema.Text(0) + " " + schema.Text(1) + ": " + schema.Text(2) + "\n";
    if (schema.Text(0) == "table") tables.push_back(schema.Text(1));
  }
  for (const std::string& table : tables) {
    auto rows = connection->Prepare("SELECT * FROM " + dao::QuoteIdentifier(table));
    while (rows.Step()) {
      content += table + ":";
      for (int i = 0; i < rows.ColumnCount(); ++i) content += " " + rows.Text(i);
      content += "\n";
    }
  }
  return content;
}

std::string ContentAfterACompleteRun() {
  RunFixture run;
  EXPECT_FALSE(run.Run());
  return Content(run.target);
}

struct Outcome {
  std::optional<Error> error;
  int64_t failures = 0;  // how many calls were made to fail; 0: the disk never filled
};

// The disk fills at the nth write (or flush, or truncation) that SQLite makes.
Outcome RunWithSqliteDiskFullAt(RunFixture& run, int64_t nth) {
  testing::FailingVfs vfs(true);
  const testing::IoKinds kinds = testing::Kinds(testing::IoKind::kWrite) |
                                 testing::Kinds(testing::IoKind::kSync) |
                                 testing::Kinds(testing::IoKind::kTruncate);
  vfs.FailNth(nth, kinds, SQLITE_FULL, true);
  Outcome outcome;
  outcome.error = run.Run();
  outcome.failures = vfs.Failures();
  return outcome;
}

// The disk fills at the nth call of the run's own file operations that
// writes: a file made, written, flushed or renamed.
Outcome RunWithFileDiskFullAt(RunFixture& run, int64_t nth) {
  int64_t calls = 0;
  Outcome outcome;
  files::SetFaultHook([&](std::string_view call, const std::string&) {
    if (call == "unlink") return 0;
    if (++calls < nth) return 0;
    ++outcome.failures;
    return ENOSPC;
  });
  outcome.error = run.Run();
  files::SetFaultHook({});
  return outcome;
}

TEST(DoUpdateFullDiskTest, AFullDiskAtEachWriteLeavesTheTargetAsBeforeOrAsAfter) {
  const std::string after = ContentAfterACompleteRun();
  struct Case {
    const char* through;
    Outcome (*run_with_disk_full_at)(RunFixture&, int64_t);
    int32_t disk_full;
  };
  const Case cases[] = {{"SQLite", &RunWithSqliteDiskFullAt, 3026},
                        {"file operations", &RunWithFileDiskFullAt, kErrDiskFull}};
  for (const Case& c : cases) {
    for (bool save_backup : {false, true}) {
      int64_t nth = 1;
      for (;; ++nth) {
        const std::string at = std::string(c.through) + " write " + std::to_string(nth) +
                               (save_backup ? ", backup kept" : "");
        RunFixture run;
        const std::string before = Content(run.target);
        run.control.SetSaveBackup(save_backup);
        const Outcome outcome = c.run_with_disk_full_at(run, nth);
        if (outcome.failures == 0) {
          // Past the run's last write: it completes.
          ASSERT_FALSE(outcome.error) << at << ": " << outcome.error->description();
          break;
        }
        const std::string content = Content(run.target);
        if (!outcome.error) {
          // Only what SQLite does as the replaced file's connection closes
          // comes after the replacement; a failure there loses nothing.
          EXPECT_EQ(content, after) << at;
          continue;
        }
        EXPECT_EQ(outcome.error->number(), c.disk_full)
            << at << ": " << outcome.error->description();
        EXPECT_TRUE(content == before || content == after) << at << ":\n" << content;
        EXPECT_TRUE(run.LeftScratch().empty()) << at << ": " << run.LeftScratch().front();
        if (std::filesystem::exists(run.backup)) {
          EXPECT_TRUE(save_backup) << at;
          EXPECT_EQ(Content(run.backup), before) << at;
        }
      }
      EXPECT_GT(nth, 5) << c.through << ": a run writes more than that";
    }
  }
}

}  // namespace
}  // namespace dbupdate
