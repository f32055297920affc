// The quarantine beside the target, through the real binary: rows the policy
// deletes and rows whose values a conversion loses are there with every
// column as it was, the reason and the run's time; later runs append; a dry
// run and a failed run leave none.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "dbupdate/counters.h"
#include "tests/support/command_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"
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
    // The key and the conversions wait for the relation's rebuild, the one
    // copy of C: the relation takes its row from the stored rows, as the
    // run found it, before that copy converts q and s.
    "relation PC|3|9|8 text|y",
    "conversion of q: value nulled; conversion of s: text cut|4|1|high text|abcdef",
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
            (Rows{"e2", "e3", "e4"}));
}

TEST_F(QuarantineTest, ADryRunKeepsItsRowsOnlyWithItsCopy) {
  const CommandResult dry = Update({"--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_FALSE(std::filesystem::exists(quarantine_));
  EXPECT_NE(dry.out.find("\"quarantine\": {\"file\": \"" + quarantine_ + "\", \"rows\": 3}"),
            std::string::npos)
      << dry.out;
  // The plan says the rows would go there; the run's list says they went.
  const CommandResult plan = RunCommand({"--hide", "--dry-run", reference_, target_});
  EXPECT_NE(plan.out.find("Quarantine: 3 rows would be kept in " + quarantine_ + "\n"),
            std::string::npos)
      << plan.out;
  EXPECT_FALSE(std::filesystem::exists(quarantine_));
  const CommandResult run = RunCommand({"--hide", "--summary", reference_, target_});
  EXPECT_NE(run.out.find("Quarantine: 3 rows kept in " + quarantine_ + "\n"), std::string::npos)
      << run.out;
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

// A pair of files and the rows the quarantine must hold after one run.
struct Case {
  const char* name;
  const char* reference;
  const char* target;
  const char* query;  // over the quarantine file
  Rows kept;
};

// What a run loses goes to the quarantine with the values as the target
// stored them (quote() shows their types): rows of a table without rowid
// whose values a conversion loses, found by their key; the values of a
// deleted field that held data, with the table's key.
TEST(QuarantineCases, LostValuesAreKeptAsStored) {
  const Case cases[] = {
      {"without rowid, composite key",
       "CREATE TABLE W(a INT, b TEXT, v INT, s VARCHAR(2), PRIMARY KEY(a, b)) WITHOUT ROWID;",
       "CREATE TABLE W(a INT, b TEXT, v TEXT, s TEXT, PRIMARY KEY(a, b)) WITHOUT ROWID;"
       "INSERT INTO W VALUES (1, 'x', 'high', 'ok'), (1, 'y', '12', 'long'), (2, 'x', '3', 'no'),"
       " (2, X'00', 'n/a', 'cut');",
       "SELECT dbu_reason, quote(a), quote(b), quote(v), quote(s) FROM W ORDER BY rowid",
       // One lookup for each reason, in the order of the reasons' texts.
       {"conversion of s: text cut|1|'y'|'12'|'long'",
        "conversion of v: value nulled|1|'x'|'high'|'ok'",
        "conversion of v: value nulled; conversion of s: text cut|2|X'00'|'n/a'|'cut'"}},
      {"without rowid, one key of text",
       "CREATE TABLE K(k TEXT PRIMARY KEY, d DATE) WITHOUT ROWID;",
       "CREATE TABLE K(k TEXT PRIMARY KEY, d TEXT) WITHOUT ROWID;"
       "INSERT INTO K VALUES ('8', 'soon'), ('9', '2024-01-02'), ('10', NULL);",
       "SELECT dbu_reason, quote(k), quote(d) FROM K ORDER BY rowid",
       {"conversion of d: value nulled|'8'|'soon'"}},
      {"empty texts a number field cannot hold",
       "CREATE TABLE Z(id INTEGER PRIMARY KEY, n INTEGER);",
       "CREATE TABLE Z(id INTEGER PRIMARY KEY, n TEXT);"
       "INSERT INTO Z VALUES (1, ''), (2, '5'), (3, NULL), (4, ' ');",
       "SELECT dbu_reason, quote(id), quote(n) FROM Z ORDER BY rowid",
       {"conversion of n: value nulled|1|''", "conversion of n: value nulled|4|' '"}},
      {"deleted field, integer key",
       "CREATE TABLE D(id INTEGER PRIMARY KEY, a TEXT);",
       "CREATE TABLE D(id INTEGER PRIMARY KEY, a TEXT, gone);"
       "INSERT INTO D VALUES (1, 'p', 'x'), (2, 'q', NULL), (3, 'r', 4.5), (4, 's', X'FF');",
       "SELECT dbu_reason, quote(id), quote(gone) FROM D ORDER BY rowid",
       {"deletion of field gone|1|'x'", "deletion of field gone|3|4.5",
        "deletion of field gone|4|X'FF'"}},
      {"deleted field, composite key, table rebuilt beside it",
       "CREATE TABLE E(a INT NOT NULL, b INT NOT NULL, n INT,"
       " CONSTRAINT PrimaryKey PRIMARY KEY(a, b));",
       "CREATE TABLE E(a INT NOT NULL, b INT NOT NULL, n TEXT, old TEXT,"
       " CONSTRAINT PrimaryKey PRIMARY KEY(a, b));"
       "INSERT INTO E VALUES (1, 1, '5', 'kept'), (1, 2, '6', NULL), (2, 1, '7', '08');",
       "SELECT dbu_reason, quote(a), quote(b), quote(old) FROM E ORDER BY rowid",
       {"deletion of field old|1|1|'kept'", "deletion of field old|2|1|'08'"}},
      {"deleted field of every storage type, without rowid, a name that needs quotes",
       "CREATE TABLE \"Or\"\"der s\"(k TEXT, r REAL, PRIMARY KEY(k, r)) WITHOUT ROWID;",
       "CREATE TABLE \"Or\"\"der s\"(k TEXT, r REAL, \"va l\", PRIMARY KEY(k, r)) WITHOUT ROWID;"
       "INSERT INTO \"Or\"\"der s\" VALUES ('a', 1.5, 9223372036854775807), ('b', 2, -0.25),"
       " ('c', 3, '12'), ('d', 4, ''), ('e', 5, X'00FF'), ('f', 6, X''), ('g', 7, NULL);",
       "SELECT quote(k), quote(r), typeof(\"va l\"), quote(\"va l\") FROM \"Or\"\"der s\""
       " ORDER BY rowid",
       {"'a'|1.5|integer|9223372036854775807", "'b'|2.0|real|-0.25", "'c'|3.0|text|'12'",
        "'d'|4.0|text|''", "'e'|5.0|blob|X'00FF'", "'f'|6.0|blob|X''"}},
      {"deleted field of a table named as the quarantine's own temporary ones",
       "CREATE TABLE dbu_rows(id INTEGER PRIMARY KEY); CREATE TABLE dbu_named(id INTEGER PRIMARY "
       "KEY);",
       "CREATE TABLE dbu_rows(id INTEGER PRIMARY KEY, x); INSERT INTO dbu_rows VALUES (1, 'a');"
       "CREATE TABLE dbu_named(id INTEGER PRIMARY KEY, x); INSERT INTO dbu_named VALUES (2, 'b');",
       "SELECT dbu_reason, id, x FROM dbu_rows UNION ALL SELECT dbu_reason, id, x FROM dbu_named",
       {"deletion of field x|1|a", "deletion of field x|2|b"}},
      {"deleted field, no key",
       "CREATE TABLE N(a TEXT);",
       "CREATE TABLE N(a TEXT, b INT); INSERT INTO N VALUES ('p', 1), ('q', NULL), ('r', 3);"
       "DELETE FROM N WHERE a = 'p';",
       "SELECT dbu_reason, quote(rowid), quote(b) FROM N ORDER BY rowid",
       {"deletion of field b|3|3"}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string reference = dir.File("ref.db");
    const std::string target = dir.File("app.db");
    testing::MakeDatabaseFile(reference, c.reference);
    testing::MakeDatabaseFile(target, c.target);
    const CommandResult result = RunCommand({"--hide", reference, target});
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(QueryFile(dir.File("app.quarantine.db"), c.query), c.kept) << c.name;
  }
}

// Rows a rebuild of the run converted, numbered afresh or looked up by a
// converted key, and then lost to a new relation or key: the quarantine
// holds them as the run found them (quote() shows the stored types), on
// files the sqlite3 shell made.
TEST(QuarantineCases, RowsConvertedBeforeTheyWentAreKeptAsFound) {
  const char* primary = "CREATE TABLE P(id INTEGER PRIMARY KEY);";
  const Case cases[] = {
      {"a field converted, then a new key and a new relation",
       "CREATE TABLE C(id INT NOT NULL, p INTEGER REFERENCES P(id), q INT, s TEXT,"
       " CONSTRAINT PrimaryKey PRIMARY KEY(id));",
       "CREATE TABLE C(id INT, p INTEGER, q TEXT, s TEXT);"
       "INSERT INTO C VALUES (1, 1, '5', 'a'), (NULL, 1, '7', 'b'), (3, 9, '8', 'c'),"
       " (5, 7, ' 12', 'e'), (6, 1, 6, 'f'), (7, 8, '9.0', X'01');",
       "SELECT dbu_reason, quote(id), quote(p), quote(q), quote(s) FROM C ORDER BY rowid",
       {"primary key PrimaryKey|NULL|1|'7'|'b'", "relation PC|3|9|'8'|'c'",
        "relation PC|5|7|' 12'|'e'", "relation PC|7|8|'9.0'|X'01'"}},
      {"the key itself converted",
       "CREATE TABLE C(id INT NOT NULL, p INTEGER REFERENCES P(id), q INT,"
       " CONSTRAINT PrimaryKey PRIMARY KEY(id));",
       "CREATE TABLE C(id TEXT, p TEXT, q TEXT);"
       "INSERT INTO C VALUES ('1', '1', '5'), ('02', '9', '6'), ('x', '1', '7'),"
       " (NULL, '1', '8'), ('4', '2', 'z');",
       "SELECT dbu_reason, quote(id), quote(p), quote(q) FROM C ORDER BY dbu_reason, rowid",
       {"conversion of id: value nulled|'x'|'1'|'7'", "conversion of q: value nulled|'4'|'2'|'z'",
        "primary key PrimaryKey|'x'|'1'|'7'", "primary key PrimaryKey|NULL|'1'|'8'",
        "relation PC|'02'|'9'|'6'"}},
      {"without rowid, a field converted, then a new relation",
       "CREATE TABLE W(k TEXT PRIMARY KEY, p INTEGER REFERENCES P(id), q INT) WITHOUT ROWID;",
       "CREATE TABLE W(k TEXT PRIMARY KEY, p TEXT, q TEXT) WITHOUT ROWID;"
       "INSERT INTO W VALUES ('a', '1', '5'), ('b', '9', '6'), ('c', '1', 'x'), ('d', '08', '7');",
       "SELECT dbu_reason, quote(k), quote(p), quote(q) FROM W ORDER BY dbu_reason, k",
       {"conversion of q: value nulled|'c'|'1'|'x'", "relation PW|'b'|'9'|'6'",
        "relation PW|'d'|'08'|'7'"}},
      {"values of every storage type, read back from the copy; a name that needs quotes",
       "CREATE TABLE \"we\"\"ird\"(a INT, p INTEGER REFERENCES P(id), v);",
       "CREATE TABLE \"we\"\"ird\"(a TEXT, p TEXT, v);"
       "INSERT INTO \"we\"\"ird\" VALUES ('1', '9', 9223372036854775807), ('2', '8', -2.5),"
       " ('3', '7', '04'), ('4', '6', X'00'), ('5', '5', X''), ('6', '4', NULL), ('7', '1', 1);",
       "SELECT dbu_reason, quote(a), quote(p), typeof(v), quote(v) FROM \"we\"\"ird\""
       " ORDER BY rowid",
       // a is converted to INT by the rebuild before the relation takes the rows.
       {"relation Pwe\"ird|'1'|'9'|integer|9223372036854775807",
        "relation Pwe\"ird|'2'|'8'|real|-2.5", "relation Pwe\"ird|'3'|'7'|text|'04'",
        "relation Pwe\"ird|'4'|'6'|blob|X'00'", "relation Pwe\"ird|'5'|'5'|blob|X''",
        "relation Pwe\"ird|'6'|'4'|null|NULL"}},
      {"tables named as the quarantine's own temporary ones",
       "CREATE TABLE dbu_named(a INT, p INTEGER REFERENCES P(id));"
       "CREATE TABLE dbu_rows(a INT, p INTEGER REFERENCES P(id));",
       "CREATE TABLE dbu_named(a TEXT, p TEXT); INSERT INTO dbu_named VALUES ('01', '9'), ('2', "
       "'1');"
       "CREATE TABLE dbu_rows(a TEXT, p TEXT); INSERT INTO dbu_rows VALUES ('03', '8'), ('4', "
       "'1');",
       "SELECT dbu_reason, quote(a), quote(p) FROM dbu_named UNION ALL"
       " SELECT dbu_reason, quote(a), quote(p) FROM dbu_rows",
       {"relation Pdbu_named|'01'|'9'", "relation Pdbu_rows|'03'|'8'"}},
      // The copy numbers the key afresh, and a new table refers to it: no
      // number leads back, so the rows are kept as they now are.
      {"a key numbered afresh and referred to, then a new relation",
       "CREATE TABLE C(id INTEGER NOT NULL, p INTEGER REFERENCES P(id),"
       " CONSTRAINT PrimaryKey PRIMARY KEY(id));"
       "CREATE TABLE G(id INTEGER PRIMARY KEY, c INTEGER REFERENCES C(id));",
       "CREATE TABLE C(id INTEGER NOT NULL, p INTEGER); INSERT INTO C VALUES (5, 1), (7, 9), (6, "
       "2);",
       "SELECT dbu_reason, quote(id), quote(p) FROM C ORDER BY rowid",
       {"relation PC|2|9"}},
      {"no key, rowids kept, a field converted, then a new relation; a WAL file",
       "CREATE TABLE T(a INT, p INTEGER REFERENCES P(id));",
       "PRAGMA journal_mode = WAL; CREATE TABLE T(a TEXT, p TEXT);"
       "INSERT INTO T VALUES ('1', '1'), ('2', '9'), ('03', '8'), ('4', '1');"
       "DELETE FROM T WHERE a = '1';",
       "SELECT dbu_reason, quote(a), quote(p) FROM T ORDER BY rowid",
       {"relation PT|'2'|'9'", "relation PT|'03'|'8'"}},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string reference = dir.File("ref.db");
    const std::string target = dir.File("app.db");
    testing::MakeWithShell(reference, std::string(primary) + c.reference);
    testing::MakeWithShell(target,
                           std::string(primary) + "INSERT INTO P VALUES (1), (2);" + c.target);
    const CommandResult result = RunCommand({"--hide", "--json", reference, target});
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(QueryFile(dir.File("app.quarantine.db"), c.query), c.kept) << c.name;
    // The copy the originals were read from goes without a trace.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3) << c.name;
    // Keeping the rows counts nothing: the engine alone, with no quarantine, counts the same.
    testing::EngineFixture engine;
    engine.MakeFiles(std::string(primary) + c.reference,
                     std::string(primary) + "INSERT INTO P VALUES (1), (2);" + c.target);
    ASSERT_TRUE(engine.Run()) << c.name;
    for (std::size_t i = 0; i < kCounterCount; ++i) {
      const std::string counted = "\"" + std::string(kCounterNames[i]) + "\": " +
                                  std::to_string(engine.CounterOf(static_cast<Counter>(i)));
      EXPECT_TRUE(result.out.find(counted + ",") != std::string::npos ||
                  result.out.find(counted + "}") != std::string::npos)
          << c.name << ": " << counted << "\n"
          << result.out;
    }
  }
}

}  // namespace
}  // namespace dbupdate::cli
