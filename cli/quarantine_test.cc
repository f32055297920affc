// The quarantine beside the target, through the real binary: rows the policy
// deletes and rows whose values a conversion loses are there with every
// column as it was, the reason and the run's time; later runs append; a dry
// run and a failed run leave none.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/command_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::cli {
namespace {

using testing::CommandResult;
using testing::QueryFile;
using testing::Rows;
using testing::RunCommand;

// A new key and a new relation over rows that break them, and two fields
// whose new types cannot hold every value.
constexpr const char* kReference =
    "CREATE TABLE P(id INTEGER PRIMARY KEY);"
    "CREATE TABLE C(id INT NOT NULL, p INTEGER REFERENCES P(id), q INT, s VARCHAR(3),"
    " CONSTRAINT PrimaryKey PRIMARY KEY(id));";
constexpr const char* kTarget =
    "CREATE TABLE P(id INTEGER PRIMARY KEY); INSERT INTO P VALUES (1);"
    "CREATE TABLE C(id INT, p INTEGER, q TEXT, s TEXT);"
    "INSERT INTO C VALUES (1, 1, '5', 'abc'), (NULL, 1, '7', 'x'), (3, 9, '8', 'y'),"
    " (4, 1, 'high', 'abcdef'), (5, 1, 6, 'ok');";

class QuarantineTest : public ::testing::Test {
 protected:
  QuarantineTest()
      : reference_(dir_.File("ref.db")),
        target_(dir_.File("app.db")),
        quarantine_(dir_.File("app.quarantine.db")) {
    testing::MakeDatabaseFile(reference_, kReference);
    testing::MakeDatabaseFile(target_, kTarget);
  }

  CommandResult Update(std::vector<std::string> options) {
    options.insert(options.end(), {"--hide", "--json", reference_, target_});
    return RunCommand(options);
  }

  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
  std::string quarantine_;
};

const Rows kKept = {
    // reason | id | p | q, typeof(q) | s
    "primary key PrimaryKey|NULL|1|7 text|x",
    // The conversion comes with the key, before the relation: q was converted then.
    "conversion of q: value nulled; conversion of s: text cut|4|1|high text|abcdef",
    "relation PC|3|9|8 integer|y",
};

TEST_F(QuarantineTest, RowsDeletedForAKeyAndARelationAndValuesLostAreKeptAsTheyWere) {
  const CommandResult result = Update({});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(QueryFile(target_, "SELECT id, p, q, s FROM C ORDER BY id"),
            (Rows{"1|1|5|abc", "4|1|NULL|abc", "5|1|6|ok"}));
  EXPECT_EQ(QueryFile(quarantine_,
                      "SELECT dbu_reason, id, p, q || ' ' || typeof(q), s FROM C ORDER BY rowid"),
            kKept);
  EXPECT_EQ(
      QueryFile(quarantine_,
                "SELECT count(DISTINCT dbu_time), min(dbu_time) LIKE '20__-__-__ __:__:__' FROM C"),
      Rows{"1|1"});
  EXPECT_NE(result.out.find("\"quarantine\": {\"file\": \"" + quarantine_ + "\", \"rows\": 3}"),
            std::string::npos)
      << result.out;
  for (const char* entry : {"\"action\": \"nulled\", \"object\": \"values\", \"table\": \"C\", "
                            "\"name\": \"q\", \"count\": 1",
                            "\"action\": \"cut\", \"object\": \"values\", \"table\": \"C\", "
                            "\"name\": \"s\", \"count\": 1"}) {
    EXPECT_NE(result.out.find(entry), std::string::npos) << entry << "\n" << result.out;
  }
}

TEST_F(QuarantineTest, ALaterRunAppendsAndAddsTheColumnsItsRowsBring) {
  ASSERT_EQ(Update({}).status, 0);
  std::filesystem::remove(target_);
  const std::string extra = "ALTER TABLE C ADD COLUMN extra TEXT;";
  testing::MakeDatabaseFile(target_, kTarget + extra + "UPDATE C SET extra = 'e' || rowid;");
  testing::MakeDatabaseFile(reference_ = dir_.File("ref-with-extra.db"), kReference + extra);
  ASSERT_EQ(Update({}).status, 0);
  EXPECT_EQ(QueryFile(quarantine_, "SELECT count(*), count(extra) FROM C"), Rows{"6|3"});
  EXPECT_EQ(QueryFile(quarantine_, "SELECT extra FROM C WHERE extra IS NOT NULL ORDER BY rowid"),
            (Rows{"e2", "e4", "e3"}));
}

TEST_F(QuarantineTest, ADryRunKeepsItsRowsOnlyWithItsCopy) {
  const CommandResult dry = Update({"--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_FALSE(std::filesystem::exists(quarantine_));
  EXPECT_NE(dry.out.find("\"quarantine\": {\"file\": \"" + quarantine_ + "\", \"rows\": 3}"),
            std::string::npos)
      << dry.out;
}

TEST_F(QuarantineTest, ARunThatFailsLeavesNoQuarantine) {
  // Duplicate keys remain once the null one has gone: the run ends with their error.
  testing::MakeDatabaseFile(target_ = dir_.File("dup.db"),
                            "CREATE TABLE P(id INTEGER PRIMARY KEY);"
                            "CREATE TABLE C(id INT, p INTEGER, q INT, s VARCHAR(3));"
                            "INSERT INTO C VALUES (1, NULL, 1, 'a'), (1, NULL, 2, 'b'),"
                            " (NULL, NULL, 3, 'c');");
  const CommandResult failed = Update({});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("\"quarantine\": null"), std::string::npos) << failed.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("dup.quarantine.db")));
  EXPECT_EQ(QueryFile(target_, "SELECT count(*) FROM C"), Rows{"3"});
}

}  // namespace
}  // namespace dbupdate::cli
