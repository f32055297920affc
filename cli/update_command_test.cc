// The dbupdate binary end to end, on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "dao/storage/connection.h"
#include "dao/storage/file_format.h"
#include "tests/support/command_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using testing::CommandResult;
using testing::FileBytes;
using testing::RunCommand;

// The two parent_path calls climb from this source file to the folder that holds cli. The path is
// fixed at compile time, so the source tree has to be in place when the test runs.
const std::filesystem::path kExample =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "example";

std::string ReadText(const std::filesystem::path& path) { return FileBytes(path.string()); }

// The counter's value in a --json document; -1000 when absent.
int32_t JsonCounter(const std::string& json, std::string_view name) {
  // The quotes and the colon make the name match as a whole key, and the first match in the
  // document counts: "AddedFields": 1 gives 1. The name goes into the pattern unescaped, so it
  // must hold no regex characters.
  std::smatch match;
  const std::regex pattern("\"" + std::string(name) + "\": (-?[0-9]+)");
  return std::regex_search(json, match, pattern) ? std::stoi(match[1]) : -1000;
}

std::string JsonOutcome(const std::string& json) {
  std::smatch match;
  return std::regex_search(json, match, std::regex("\"outcome\": \"([a-z]+)\"")) ? match[1].str()
                                                                                 : "";
}

// Gives 0 when the document has no "number" key, as when its error is null; otherwise the first
// such key counts.
int32_t JsonErrorNumber(const std::string& json) {
  std::smatch match;
  return std::regex_search(json, match, std::regex("\"number\": ([0-9]+)")) ? std::stoi(match[1])
                                                                            : 0;
}

std::vector<std::string> Tables(const std::string& path) {
  return testing::QueryFile(path,
                            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                            "'MSys%' AND name NOT LIKE 'sqlite%' ORDER BY name");
}

int FilesIn(const std::filesystem::path& folder) {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The shop example: version 1 with data and its version-2 reference.
class ShopTest : public ::testing::Test {
 protected:
  // Both paths are built from dir_, so dir_ has to be declared before them: members are
  // initialised in the order of their declaration.
  ShopTest() : reference_(dir_.File("shop-v2.db")), target_(dir_.File("shop.db")) {
    testing::MakeDatabaseFile(reference_, ReadText(kExample / "shop-v2.sql"));
    testing::MakeDatabaseFile(target_, ReadText(kExample / "shop-v1.sql"));
    // Taken before any run, for the tests in which the target must keep its bytes. A test that
    // alters the target first has to take it again.
    original_ = FileBytes(target_);
  }

  CommandResult Update(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--json", reference_, target_});
    return RunCommand(options);
  }

  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
  std::string original_;
};

TEST_F(ShopTest, AnUpdateCompletesAndItsCountersAreTheEngines) {
  const CommandResult result = Update({"--summary"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(JsonOutcome(result.out), "updated");
  EXPECT_NE(result.out.find("\"error\": null"), std::string::npos);
  EXPECT_NE(result.err.find("Deleted tables: 1\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Elapsed time: "), std::string::npos);
  EXPECT_EQ(Tables(target_), (std::vector<std::string>{"Categories", "Customers", "OrderLines",
                                                       "Orders", "Products"}));
  EXPECT_EQ(
      testing::QueryFile(target_, "SELECT typeof(Price), Price FROM Products ORDER BY 1, 2").size(),
      3u);
  // No backup or scratch file stays behind; the rows the policy deleted do,
  // in the quarantine beside the target.
  EXPECT_EQ(FilesIn(dir_.path()), 3);
  // The three files are the reference, the target and this one, named after the target with
  // .quarantine before the extension: shop.db gives shop.quarantine.db.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_.File("shop.quarantine.db")));

  // The same synchronisation done by the engine alone counts the same.
  testing::EngineFixture engine;
  // The engine starts from the same two scripts, reference first, and not from target_, which the
  // command has already updated and which would leave nothing to count.
  engine.MakeFiles(ReadText(kExample / "shop-v2.sql"), ReadText(kExample / "shop-v1.sql"));
  EXPECT_TRUE(engine.Run());
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    EXPECT_EQ(JsonCounter(result.out, kCounterNames[i]), engine.CounterOf(static_cast<Counter>(i)))
        << kCounterNames[i];
  }
}

TEST_F(ShopTest, ASecondRunChangesNothing) {
  ASSERT_EQ(Update().status, 0);
  const CommandResult second = Update();
  ASSERT_EQ(second.status, 0) << second.err;
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    const std::string_view name = kCounterNames[i];
    // A pass is counted even when it finds nothing to do, hence the 1. Any other counter that is
    // not 0 would mean that the first run left work undone or that equal files are taken for
    // different ones.
    EXPECT_EQ(JsonCounter(second.out, name), name.starts_with("PassesOn") ? 1 : 0) << name;
  }
}

TEST_F(ShopTest, ADryRunLeavesTheTargetsBytesAndCountsTheSame) {
  // Even with --save-backup only the reference and the target remain afterwards, because a dry
  // run's backup goes with its copy.
  const CommandResult dry = Update({"--dry-run", "--save-backup"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(FileBytes(target_), original_);
  EXPECT_EQ(FilesIn(dir_.path()), 2);
  EXPECT_NE(dry.err.find("Dry run"), std::string::npos);
  // The real run can use the same target because the dry run left it as it was. In the opposite
  // order the dry run would find the work already done and count no changes.
  const CommandResult real = Update();
  ASSERT_EQ(real.status, 0);
  for (std::string_view name : kCounterNames) {
    if (name.starts_with("PassesOn")) continue;
    EXPECT_EQ(JsonCounter(dry.out, name), JsonCounter(real.out, name)) << name;
  }
}

TEST_F(ShopTest, AWrongPasswordIs3031AndNeverShown) {
  testing::LockWithPassword(target_, "open sesame");
  // Locking changes the file, so the bytes taken in the constructor no longer serve for
  // comparison.
  original_ = FileBytes(target_);
  // The wrong password is the right one with its words swapped, so the single search for "sesame"
  // below would find either of them in the output.
  const CommandResult wrong =
      RunCommand({"--json", reference_, target_}, {{"DBUPDATE_TARGET_PASSWORD", "sesame open"}});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(JsonOutcome(wrong.out), "error");
  EXPECT_EQ(JsonErrorNumber(wrong.out), 3031);
  EXPECT_NE(wrong.err.find("error 3031"), std::string::npos) << wrong.err;
  EXPECT_EQ((wrong.out + wrong.err).find("sesame"), std::string::npos);
  EXPECT_EQ(FileBytes(target_), original_);
  EXPECT_EQ(FilesIn(dir_.path()), 2);

  const std::string password_file = dir_.File("password.txt");
  // The newline at the end is not part of the password: the run below succeeds only if it is
  // dropped on reading.
  std::ofstream(password_file) << "open sesame\n";
  const CommandResult right = Update({"--target-password-file", password_file});
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_EQ((right.out + right.err).find("sesame"), std::string::npos);
}

TEST_F(ShopTest, AnOldFormatTargetIsConvertedOnlyWhenAsked) {
  for (bool convert : {false, true}) {
    testing::MakeOldFormatDatabase(target_, ReadText(kExample / "shop-v1.sql"));
    ASSERT_EQ(dao::ReadSchemaFormat(target_), 1);
    const CommandResult result = convert ? Update({"--convert-old-versions"}) : Update();
    if (convert) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_NE(result.err.find("Converting database version 1.0"), std::string::npos);
      EXPECT_EQ(dao::ReadSchemaFormat(target_), 4);
      EXPECT_EQ(Tables(target_).front(), "Categories");
    } else {
      // Declining an old file is not reported as an error: the run ends as kept, with status 3,
      // and the schema format stays 1, where a conversion makes it 4.
      EXPECT_EQ(result.status, 3) << result.err;
      EXPECT_EQ(JsonOutcome(result.out), "kept");
      EXPECT_NE(result.err.find("Databases version 1.0 not supported."), std::string::npos)
          << result.err;
      EXPECT_EQ(dao::ReadSchemaFormat(target_), 1);
    }
  }
}

// A pair of files that cannot be fully synchronised under the nocreate policy, so the run needs
// the answer given by --on-incomplete. The kill test uses the same pair without that policy.
class IncompleteTest : public ::testing::Test {
 protected:
  IncompleteTest() : reference_(dir_.File("ref.db")), target_(dir_.File("shop.db")) {
    testing::MakeDatabaseFile(reference_, testing::kIncompleteReferenceSql);
    testing::MakeDatabaseFile(target_, testing::kTargetSql);
    original_ = FileBytes(target_);
  }
  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
  std::string original_;
};

TEST_F(IncompleteTest, KeptExitsWith3) {
  const CommandResult result = RunCommand(
      {"--policy", "nocreate", "--json", "--on-incomplete", "keep", reference_, target_});
  EXPECT_EQ(result.status, 3) << result.err;
  EXPECT_EQ(JsonOutcome(result.out), "kept");
  EXPECT_NE(result.err.find("Keep"), std::string::npos);
  EXPECT_EQ(testing::QueryFile(target_, "SELECT COUNT(*) FROM pragma_table_info('Customers')"),
            std::vector<std::string>{"3"});
  EXPECT_EQ(FilesIn(dir_.path()), 2);
}

TEST_F(IncompleteTest, DiscardedExitsWith4AndTheTargetIsAsItWas) {
  const CommandResult result = RunCommand(
      {"--policy=nocreate", "--json", "--on-incomplete=discard", "--summary", reference_, target_});
  EXPECT_EQ(result.status, 4) << result.err;
  EXPECT_EQ(JsonOutcome(result.out), "discarded");
  // The counters still tell what the run did before the discard: one field was added, although the
  // file has its old bytes again.
  EXPECT_EQ(JsonCounter(result.out, "AddedFields"), 1);
  EXPECT_EQ(result.err.find("Elapsed time"), std::string::npos) << "no summary after a discard";
  EXPECT_EQ(FileBytes(target_), original_);
  EXPECT_EQ(FilesIn(dir_.path()), 2);
}

// The new primary key makes the run rebuild a million rows; the process is
// killed while the engine's transaction is still open.
TEST_F(IncompleteTest, KilledInTheMiddleOfTheEngineTheTargetIsAsItWas) {
  {
    // The block closes this connection before the bytes are read and the command starts. The
    // recursion yields i from 1 to 1000000, so the first column of the new rows runs from 1001 to
    // 1001000.
    auto connection = dao::Connection::Open(target_, dao::OpenMode::kReadWrite);
    connection->Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
        "INSERT INTO \"Lines\" SELECT 1000 + i, i % 1000, i % 7 FROM n");
  }
  original_ = FileBytes(target_);
  testing::RunningCommand run({reference_, target_});
  // "Finishing update..." comes just before the close that commits.
  while (run.Running() && run.ErrorSoFar().find("Finishing update...") == std::string::npos) {
    // The wait is short because the kill has to land between that message and the end of the
    // commit. The loop also ends when the command exits by itself, which the next assertion
    // catches.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(run.Running()) << "the run ended before it could be killed";
  run.Kill();
  EXPECT_EQ(run.Wait().status, -1);
  {
    // The next writer rolls back what the killed run left in its journal.
    auto connection = dao::Connection::Open(target_, dao::OpenMode::kReadWrite);
    auto count = connection->Prepare("SELECT COUNT(*) FROM \"Lines\"");
    ASSERT_TRUE(count.Step());
    // The million rows inserted above plus the three that kTargetSql had put there.
    EXPECT_EQ(count.Int(0), 1000003);
  }
  // Compared only after the read above, because SQLite plays a leftover journal back when the file
  // is next read; until then the file may hold pages of the unfinished transaction.
  EXPECT_EQ(FileBytes(target_), original_);
}

TEST(UpdateCommandTest, AMissingReferenceIs4569) {
  testing::RunFixture files;
  const std::string missing = files.dir.File("nowhere.db");
  const CommandResult result = RunCommand({"--json", missing, files.target});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(JsonErrorNumber(result.out), 4569);
  EXPECT_NE(result.err.find("File DBRef " + missing + " not found"), std::string::npos)
      << result.err;
  EXPECT_EQ(FileBytes(files.target), files.original);
}

TEST(UpdateCommandTest, IdenticalNamesAre4571) {
  testing::RunFixture files;
  const CommandResult result = RunCommand({"--json", files.target, files.target});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(JsonErrorNumber(result.out), 4571);
  EXPECT_NE(result.err.find("The files DBToUpdate and DBRef must be different"), std::string::npos);
  const CommandResult spanish = RunCommand({"--language", "es", files.target, files.target});
  EXPECT_NE(spanish.err.find("El archivo DBRef y DBToUpdate deben ser diferentes"),
            std::string::npos)
      << spanish.err;
}

TEST(UpdateCommandTest, BadUsageExitsWith2) {
  testing::RunFixture files;
  // In turn: one operand too few, a value that is no policy, the prompt policy with no terminal to
  // ask at, and a password given as an option. None of them gets as far as the target, so all can
  // share one set of files.
  const std::vector<std::vector<std::string>> cases = {
      {files.reference},
      {"--policy", "never", files.reference, files.target},
      {"--policy", "prompt", files.reference, files.target},
      {"--password=x", files.reference, files.target},
  };
  for (const auto& arguments : cases) {
    const CommandResult result = RunCommand(arguments);
    EXPECT_EQ(result.status, 2) << arguments[0];
    EXPECT_NE(result.err.find("Try 'dbupdate --help'."), std::string::npos);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(FileBytes(files.target), files.original);
}

TEST(UpdateCommandTest, HelpAndConfig) {
  const CommandResult help = RunCommand({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: dbupdate [OPTIONS] REFERENCE TARGET"), std::string::npos);
  EXPECT_NE(help.out.find("DBUPDATE_TARGET_PASSWORD"), std::string::npos);
  EXPECT_NE(help.out.find("DBUPDATE_NEW_PASSWORD"), std::string::npos);

  testing::RunFixture files;
  const std::string config = files.dir.File("run.ini");
  // Language=0 is Spanish, so the outcome line has to say "actualizada" though no --language is
  // given: the command takes its language from the control once the configuration is read.
  // SaveBackup=True likewise has to leave the backup file.
  std::ofstream(config) << "[DBUpdate]\nSaveBackup=True\nLanguage=0\n";
  const CommandResult result = RunCommand({"--config", config, files.reference, files.target});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(std::filesystem::exists(files.backup));
  EXPECT_NE(result.err.find("actualizada"), std::string::npos) << result.err;
  // The configuration does not carry over to this run. With --hide a run that succeeds writes
  // nothing at all to standard error, not even the outcome line.
  const CommandResult hidden = RunCommand({"--hide", files.reference, files.target});
  EXPECT_EQ(hidden.status, 0);
  EXPECT_EQ(hidden.err, "");
}

}  // namespace
}  // namespace dbupdate
