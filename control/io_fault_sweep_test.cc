// Every I/O call of a representative run made to fail in turn, as a real
// disk fails: each SQLite call through the failing VFS, then each file
// operation of the run's own. Whatever call fails, the run must end with
// the target as it was or as a clean run leaves it, report the failure by
// its own number (or complete), leave no file behind but a hot journal that
// undoes it, and the next run must complete and remove whatever a failed
// removal left. Every failing call is reported at once.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/file_ops.h"
#include "dao/storage/connection.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/failing_vfs.h"
#include "tests/support/run_fixture.h"
#include "tests/support/schema_snapshot.h"
#include "tests/support/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using testing::FailingVfs;
using testing::IoKind;

// New table, a field rebuilt by a type change, a new key over rows with
// nulls, a new relation over orphans; a completed run compacts.
const char* const kTargetSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT, "Total" VARCHAR(20),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT);
INSERT INTO "Customers" VALUES (1, 'Ana'), (2, 'Ben');
INSERT INTO "Orders" VALUES (10, 1, '5.5'), (11, 9, '7'), (12, 2, '1.25');
INSERT INTO "Lines" VALUES (10, 100, 2), (10, NULL, 1), (12, 101, 4);
)";

const char* const kReferenceSql = R"(
CREATE TABLE "Customers" ("CustomerID" INTEGER, "Name" VARCHAR(50) NOT NULL,
  "Email" VARCHAR(80), CONSTRAINT "PrimaryKey" PRIMARY KEY ("CustomerID"));
CREATE TABLE "Orders" ("OrderID" INTEGER, "CustomerID" INT, "Total" CURRENCY,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID"),
  CONSTRAINT "CustomersOrders" FOREIGN KEY ("CustomerID") REFERENCES "Customers" ("CustomerID"));
CREATE TABLE "Lines" ("OrderID" INT, "ProductID" INT, "Quantity" SMALLINT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("OrderID", "ProductID"));
CREATE TABLE "Categories" ("CategoryID" INTEGER, "Name" VARCHAR(40),
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("CategoryID"));
)";

// Answers every question as no one at the screen would want changes kept.
class AnsweringHost : public testing::ScriptedHost {
 public:
  int32_t MessageBox(std::string_view text, int32_t style) override {
    Record("box:" + std::to_string(style) + ":" + std::string(text));
    return kMbResultOk;
  }
  KeepOrDiscardAnswer AskKeepOrDiscard(const KeepOrDiscardTexts&) override {
    Record("keep-or-discard");
    return KeepOrDiscardAnswer::kDiscard;
  }
};

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A reference and a target in a folder of their own, and one run of them.
struct Files {
  Files() {
    testing::MakeDatabaseFile(reference, kReferenceSql);
    testing::MakeDatabaseFile(target, kTargetSql);
  }
  std::optional<Error> Run() {
    AnsweringHost host;
    DBUpdate control(host);
    control.SetDBRef(reference);
    control.SetDBToUpdate(target);
    try {
      control.Update();
      return std::nullopt;
    } catch (const Error& error) {
      return error;
    }
  }
  testing::TempDir dir;
  std::string reference = dir.File("ref.db");
  std::string target = dir.File("shop.db");
};

// The target before and after a clean run, and how many calls that run made.
struct CleanRun {
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::vector<testing::IoCall> vfs_calls;
  std::vector<std::string> file_calls;
  std::set<std::string> files;  // what the folder holds after it
};

// The file a call concerns by its part in the run: the compaction's
// scratch files have names of their own, made anew by each run.
std::string Role(const std::string& path) {
  if (path.empty()) return "(temporary)";
  if (path.ends_with("/")) return "(folder)";
  const std::string name = std::filesystem::path(path).filename().string();
  for (const char* file : {"shop.db", "ref.db", "shop.bak"}) {
    if (name.starts_with(file)) return name;
  }
  return name.ends_with("-journal") ? "scratch-journal" : "scratch";
}

// Counts the run's file operations; fails the nth with the error of a real
// disk (ENOSPC for what writes, EIO for the rest) when nth is set.
class FileOpsCounter {
 public:
  explicit FileOpsCounter(int64_t nth = 0) : nth_(nth) {
    files::SetFaultHook([this](std::string_view call, const std::string& path) {
      calls.push_back(std::string(call) + " " + Role(path));
      if (static_cast<int64_t>(calls.size()) != nth_) return 0;
      return call == "create" || call == "write" ? ENOSPC : EIO;
    });
  }
  ~FileOpsCounter() { files::SetFaultHook({}); }
  FileOpsCounter(const FileOpsCounter&) = delete;
  FileOpsCounter& operator=(const FileOpsCounter&) = delete;
  static int32_t NumberFor(const std::string& call) {
    return call.starts_with("create") || call.starts_with("write") ? kErrDiskFull : kErrDeviceIo;
  }
  std::vector<std::string> calls;

 private:
  int64_t nth_;
};

CleanRun MeasureCleanRun() {
  CleanRun clean;
  Files files;
  clean.before = testing::FileContent(files.target);
  {
    FailingVfs vfs(true);
    FileOpsCounter counter;
    if (auto error = files.Run()) ADD_FAILURE() << "the clean run failed: " << error->what();
    clean.vfs_calls = vfs.CallLog();
    clean.file_calls = counter.calls;
  }
  clean.after = testing::FileContent(files.target);
  clean.files = FilesIn(files.dir.path());
  EXPECT_NE(clean.before, clean.after);
  return clean;
}

// A rollback journal SQLite would play back: its header is intact.
bool IsHotJournal(const std::string& path) {
  static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
  const std::string bytes = testing::FileBytes(path);
  return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

// What went wrong after a failed call, "" when nothing did.
// undeletable: the file whose removal was the call that failed, which may stay.
std::string Problems(Files& files, const std::optional<Error>& error, int32_t expected_number,
                     const CleanRun& clean, const std::string& undeletable = "") {
  std::string problems;
  if (error && error->number() != expected_number) {
    problems += " reported " + std::to_string(error->number()) + " (" + error->description() +
                ") for " + std::to_string(expected_number) + ";";
  }
  std::set<std::string> left = FilesIn(files.dir.path());
  // The file whose removal failed stays until the next run.
  std::erase_if(left, [&](const std::string& name) {
    return !undeletable.empty() && Role(name) == undeletable;
  });
  // A commit whose journal could not be synced or deleted leaves the journal
  // that rolls the target back: it must stay, hot, until SQLite plays it back.
  const std::string journal = files.target + "-journal";
  const bool hot_journal = left.count("shop.db-journal") != 0 && IsHotJournal(journal);
  if (hot_journal) left.erase("shop.db-journal");
  // A failed run leaves what it found; one that went through what a clean run leaves.
  if (left != std::set<std::string>{"ref.db", "shop.db"} && left != clean.files) {
    problems += " files left:";
    for (const auto& name : left) problems += " " + name;
    problems += ";";
  }
  if (!left.count("shop.db")) return problems + " the target is gone;";
  const auto content = testing::FileContent(files.target);
  if (hot_journal && content != clean.before) problems += " the hot journal does not undo the run;";
  if (content != clean.before && content != clean.after) {
    problems += std::string(" the target is neither as before nor as after") +
                (error ? "" : ", no error reported") + ";";
  } else if (!error && content != clean.after) {
    problems += " no error reported, target as before;";
  }
  if (auto next = files.Run()) {
    problems += " the next run failed with " + std::to_string(next->number()) + ";";
  } else if (testing::FileContent(files.target) != clean.after) {
    problems += " the next run did not bring the target into line;";
  } else if (const auto after_next = FilesIn(files.dir.path()); after_next != clean.files) {
    // What a failed run could not remove, the next one does.
    problems += " files left after the next run:";
    for (const auto& name : after_next) problems += " " + name;
    problems += ";";
  }
  return problems;
}

std::string Describe(const testing::IoCall& call) {
  return std::string(testing::IoKindName(call.kind)) + " " + Role(call.file);
}

// Failing calls that wait for a mend of the run's handling of its files:
// each is reported with its reason; none fails the sweep.
struct Known {
  const char* call;     // the start of the failing call's description
  const char* problem;  // a part of what went wrong
  const char* reason;
};

void Report(const std::map<int64_t, std::string>& failing, const std::vector<Known>& known) {
  std::string unknown;
  std::string waiting;
  for (const auto& [n, text] : failing) {
    const Known* match = nullptr;
    for (const Known& k : known) {
      if (text.starts_with(k.call) && text.find(k.problem) != std::string::npos) match = &k;
    }
    const std::string line = "  N=" + std::to_string(n) + " " + text + "\n";
    if (match) {
      waiting += line + "    (" + match->reason + ")\n";
    } else {
      unknown += line;
    }
  }
  EXPECT_EQ(unknown, "") << failing.size() << " failing calls";
  if (!waiting.empty()) GTEST_SKIP() << "known failing calls:\n" << waiting;
}

class IoFaultSweep : public ::testing::Test {
 protected:
  ~IoFaultSweep() override { files::SetFaultHook({}); }
};

TEST_F(IoFaultSweep, EverySqliteCallOfARunFailsInTurn) {
  const CleanRun clean = MeasureCleanRun();
  ASSERT_GT(clean.vfs_calls.size(), 20u);
  std::map<int64_t, std::string> failing;
  for (std::size_t n = 1; n <= clean.vfs_calls.size(); ++n) {
    Files files;
    std::optional<Error> error;
    const testing::IoCall& call = clean.vfs_calls[n - 1];
    {
      FailingVfs vfs(true);
      vfs.FailNth(static_cast<int64_t>(n));
      error = files.Run();
    }
    const int32_t expected = dao::ErrorNumberFor(testing::DiskErrorFor(call.kind));
    const std::string problems = Problems(files, error, expected, clean);
    if (!problems.empty()) failing[static_cast<int64_t>(n)] = Describe(call) + ":" + problems;
  }
  Report(failing, {});
}

TEST_F(IoFaultSweep, EveryFileOperationOfARunFailsInTurn) {
  const CleanRun clean = MeasureCleanRun();
  ASSERT_GT(clean.file_calls.size(), 3u);
  std::map<int64_t, std::string> failing;
  for (std::size_t n = 1; n <= clean.file_calls.size(); ++n) {
    Files files;
    std::optional<Error> error;
    {
      FileOpsCounter counter(static_cast<int64_t>(n));
      error = files.Run();
    }
    const std::string& call = clean.file_calls[n - 1];
    const std::string undeletable = call.starts_with("unlink ") ? call.substr(7) : "";
    const std::string problems =
        Problems(files, error, FileOpsCounter::NumberFor(call), clean, undeletable);
    if (!problems.empty()) failing[static_cast<int64_t>(n)] = call + ":" + problems;
  }
  Report(failing, {});
}

}  // namespace
}  // namespace dbupdate
