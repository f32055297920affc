// What the command says a run did or would do: the plan of a dry run, the
// change list of --summary, --check, --strict and --forbid-data-loss, run
// through the real binary on files in a temporary folder.
#include "cli/change_list.h"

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
using testing::FileBytes;
using testing::RunCommand;

// The "changes" array of a --json document.
std::string ChangesOf(const std::string& json) {
  // Both marks depend on the layout of the document: the warnings must follow directly after the
  // changes, with exactly this line break and indent.
  const std::size_t start = json.find("\"changes\": [");
  const std::size_t end = json.find("],\n \"warnings\"");
  if (start == std::string::npos || end == std::string::npos) return "<none>";
  return json.substr(start, end - start);
}

std::string OutcomeOf(const std::string& json) {
  std::smatch match;
  return std::regex_search(json, match, std::regex("\"outcome\": \"([a-z]+)\"")) ? match[1].str()
                                                                                 : "";
}

// Version 1 has a field the reference dropped (with data), a field of another
// type, rows that break the reference's new key and relation.
constexpr const char* kReference =
    "CREATE TABLE Customers(Id INTEGER PRIMARY KEY, Name TEXT);"
    "CREATE TABLE Orders(No INT NOT NULL, Customer INTEGER REFERENCES Customers(Id), Qty INT,"
    " CONSTRAINT PrimaryKey PRIMARY KEY(No));";
// One non-null Fax makes the dropped column destroy one value. Order 2 names customer 9, who does
// not exist, and breaks the relation; the order with a NULL number breaks the new key; and 'many'
// is no number for Qty.
constexpr const char* kTarget =
    "CREATE TABLE Customers(Id INTEGER PRIMARY KEY, Name TEXT, Fax TEXT);"
    "INSERT INTO Customers VALUES (1, 'Ann', '555'), (2, 'Bo', NULL);"
    "CREATE TABLE Orders(No INT, Customer INTEGER, Qty TEXT);"
    "INSERT INTO Orders VALUES (1, 1, '3'), (2, 9, '4'), (NULL, 2, 'many'), (4, 2, '5');";

class AccountTest : public ::testing::Test {
 protected:
  // The paths come from dir_, which therefore has to be declared before them. Each test gets its
  // own folder and new files, so a run in one test does not affect another.
  AccountTest() : reference_(dir_.File("ref.db")), target_(dir_.File("app.db")) {
    testing::MakeDatabaseFile(reference_, kReference);
    testing::MakeDatabaseFile(target_, kTarget);
  }

  // Reads the two paths at the time of the call, so a test can point reference_ or target_ at
  // another file and call again. The options are taken by value because they are extended here.
  CommandResult Update(std::vector<std::string> options) {
    options.insert(options.end(), {"--hide", reference_, target_});
    return RunCommand(options);
  }

  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
};

TEST_F(AccountTest, TheDryRunsPlanIsTheChangeListOfTheRealRunThatFollows) {
  const std::string before = FileBytes(target_);
  const CommandResult dry = Update({"--dry-run", "--json"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  // This also makes the later comparison fair: the real run starts from the same bytes as the dry
  // one.
  EXPECT_EQ(FileBytes(target_), before);
  // The plan's text must be taken before the real run, which brings the target in line and would
  // leave little to plan.
  const CommandResult plan = Update({"--dry-run"});
  const CommandResult real = Update({"--json"});
  ASSERT_EQ(real.status, 0) << real.err;
  // Compares the arrays only, since the documents differ elsewhere, for instance in dryRun.
  EXPECT_EQ(ChangesOf(dry.out), ChangesOf(real.out));
  EXPECT_NE(ChangesOf(real.out).find("\"action\": \"deleted\", \"object\": \"field\", "
                                     "\"table\": \"Customers\", \"name\": \"Fax\", \"count\": 1"),
            std::string::npos)
      << real.out;
  EXPECT_NE(dry.out.find("\"dryRun\": true"), std::string::npos);
  EXPECT_NE(real.out.find("\"dryRun\": false"), std::string::npos);
  EXPECT_NE(real.out.find("\"formatVersion\": 2"), std::string::npos);
  EXPECT_TRUE(std::regex_search(real.out, std::regex("\"elapsedSeconds\": [0-9]+\\.[0-9]{3}")));

  // The plan's text: grouped by table, the destroying steps marked.
  EXPECT_TRUE(plan.out.starts_with("Plan: ")) << plan.out;
  EXPECT_NE(plan.out.find("Table Customers\n  deleted field Fax: TEXT  [DESTROYS DATA: 1]\n"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("  deleted records for PrimaryKey  [DESTROYS DATA: 1]\n"),
            std::string::npos)
      << plan.out;
  // The same list after the counters of a real run.
  testing::MakeDatabaseFile(target_ = dir_.File("again.db"), kTarget);
  const CommandResult summary = Update({"--summary"});
  // The lines between the heading and the quarantine's, which names each its own file.
  const auto changes = [](const std::string& out) {
    const std::size_t start = out.find('\n');
    // Starts at the first line break, as the headings differ ("Plan: " against "Changes: "). Where
    // there is no quarantine line, find returns npos and the huge length simply takes the rest of
    // the text.
    return out.substr(start, out.find("Quarantine: ") - start);
  };
  EXPECT_EQ(changes(summary.out), changes(plan.out));
  EXPECT_TRUE(summary.out.starts_with("Changes: ")) << summary.out;
}

TEST_F(AccountTest, CheckSaysWhetherARunWouldChangeSomething) {
  const std::string before = FileBytes(target_);
  const CommandResult differs = Update({"--check"});
  // Status 6 means that a run would change something; the check itself leaves the file alone, as
  // the byte comparison below confirms.
  EXPECT_EQ(differs.status, 6) << differs.err;
  EXPECT_TRUE(differs.out.starts_with("Plan: ")) << differs.out;
  EXPECT_EQ(FileBytes(target_), before);
  // A real run between the two checks brings the target in line, so the second check returns 0
  // with an empty plan.
  ASSERT_EQ(Update({}).status, 0);
  const CommandResult in_line = Update({"--check"});
  EXPECT_EQ(in_line.status, 0) << in_line.err;
  EXPECT_EQ(in_line.out, "Plan: 0 changes\n");
}

TEST_F(AccountTest, ARunThatFindsNothingSaysSoInOneLine) {
  ASSERT_EQ(Update({}).status, 0);
  // Called directly because Update adds --hide, while this test looks for the line on the error
  // output of a run without it.
  const CommandResult again = RunCommand({reference_, target_});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("app.db: already in line with the reference; nothing to change.\n"),
            std::string::npos)
      << again.err;
}

TEST_F(AccountTest, StrictTurnsASkippedUniqueIndexIntoStatusFive) {
  testing::MakeDatabaseFile(reference_ = dir_.File("unique.db"),
                            "CREATE TABLE T(a INT); CREATE UNIQUE INDEX ux ON T(a);");
  // Two rows with the value 1 make the unique index impossible, so a run has to skip it and warn.
  testing::MakeDatabaseFile(target_ = dir_.File("dup.db"),
                            "CREATE TABLE T(a INT); INSERT INTO T VALUES (1), (1);");
  const std::string before = FileBytes(target_);
  struct Case {
    std::vector<std::string> options;
    int status;
    const char* outcome;
  };
  // The dry runs come first, while the target is untouched. The real runs then share one file: the
  // duplicates stay in it, so the index is skipped again each time and the cases do not disturb
  // one another.
  for (const Case& c :
       {Case{{"--dry-run", "--json"}, 0, "updated"},
        Case{{"--dry-run", "--json", "--strict"}, 5, "warnings"},
        Case{{"--json", "--strict"}, 5, "warnings"}, Case{{"--json"}, 0, "updated"}}) {
    const CommandResult result = Update(c.options);
    // The number of options in the message tells which case failed.
    EXPECT_EQ(result.status, c.status) << c.options.size() << result.err;
    EXPECT_EQ(OutcomeOf(result.out), c.outcome);
    EXPECT_NE(result.out.find("\"action\": \"notCreated\", \"object\": \"index\", \"table\": "
                              "\"T\", \"name\": \"ux\""),
              std::string::npos)
        << result.out;
  }
  const CommandResult line = RunCommand({"--strict", reference_, target_});
  EXPECT_NE(
      line.err.find("dup.db: updated, with 1 warnings; --strict does not count it as updated."),
      std::string::npos)
      << line.err;
  EXPECT_NE(FileBytes(target_), before) << "the runs without --dry-run did run";
}

TEST_F(AccountTest, ForbidDataLossLeavesATargetWhosePlanDropsAColumnWithDataAsItWas) {
  const std::string before = FileBytes(target_);
  const CommandResult refused = Update({"--forbid-data-loss", "--json", "--save-backup"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("\"number\": 8950"), std::string::npos) << refused.out;
  // The step is reported in the form DestroyingSteps gives it, with the count of lost values in
  // brackets.
  EXPECT_NE(refused.err.find("table Customers: deleted field Fax (1)"), std::string::npos)
      << refused.err;
  EXPECT_EQ(FileBytes(target_), before);
  // The two entries are the reference and the target. Although --save-backup was given, the
  // refused run left no backup behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2)
      << "nothing beside the target either";

  // A plan that destroys nothing runs.
  testing::MakeDatabaseFile(target_ = dir_.File("clean.db"),
                            "CREATE TABLE Customers(Id INTEGER PRIMARY KEY, Name TEXT);"
                            "CREATE TABLE Orders(No INT NOT NULL, Customer INTEGER, Qty INT,"
                            " CONSTRAINT PrimaryKey PRIMARY KEY(No));");
  const CommandResult allowed = Update({"--forbid-data-loss", "--json"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  // Finding the relation in the output shows that the run had work to do and did not succeed
  // merely because nothing differed.
  EXPECT_NE(allowed.out.find("\"object\": \"relation\""), std::string::npos) << allowed.out;
}

TEST_F(AccountTest, ACompletedRunWarnsOfEveryDifferenceItLeavesOnce) {
  // The engine compares a relation's attributes and fields, not the table it
  // refers to; the unique index cannot be made over duplicates and is warned
  // of by its own step, once.
  const std::string tables =
      "CREATE TABLE P(id INTEGER PRIMARY KEY);"
      "CREATE TABLE Q(id INTEGER PRIMARY KEY);";
  testing::MakeDatabaseFile(reference_ = dir_.File("to-p.db"),
                            tables +
                                "CREATE TABLE C(id INTEGER PRIMARY KEY, p INT,"
                                " CONSTRAINT R FOREIGN KEY(p) REFERENCES P(id));"
                                "CREATE UNIQUE INDEX ux ON C(p);");
  // Both P and Q hold the id 5, so the rows of C are valid whichever table the relation refers to,
  // and none has to go. The value 5 occurring twice in p is what stops the unique index.
  testing::MakeDatabaseFile(target_ = dir_.File("to-q.db"),
                            tables +
                                "CREATE TABLE C(id INTEGER PRIMARY KEY, p INT,"
                                " CONSTRAINT R FOREIGN KEY(p) REFERENCES Q(id));"
                                "INSERT INTO P VALUES (5); INSERT INTO Q VALUES (5);"
                                "INSERT INTO C VALUES (1, 5), (2, 5);");
  const CommandResult result = Update({"--json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t warnings = result.out.find("\"warnings\": [");
  // Cuts out the warnings array alone, so that an entry among the changes cannot satisfy the
  // checks that follow.
  const std::string list =
      result.out.substr(warnings, result.out.find("],\n", warnings) - warnings);
  EXPECT_NE(list.find("{\"action\": \"differs\", \"object\": \"relation\", \"table\": \"C\", "
                      "\"name\": \"R\", \"count\": null, \"text\": \"The relation R differs "
                      "from the reference: Table.\"}"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("\"notCreated\", \"object\": \"index\", \"table\": \"C\", \"name\": \"ux\""),
            std::string::npos)
      << list;
  // The missing index must not be reported a second time by the final comparison with the
  // reference.
  EXPECT_EQ(list.find("\"differs\", \"object\": \"index\""), std::string::npos) << list;
  // The run before left both differences in place, so a repeated run meets them again and --strict
  // gives 5.
  EXPECT_EQ(Update({"--strict"}).status, 5);
}

// Calls the formatter directly, without the binary. No declaration is set, so the line goes from
// the name straight to the mark, and the count of 3 appears only there.
TEST(ChangeListTextTest, SpanishWordsAndTheWarningsAtTheEnd) {
  Change deleted;
  deleted.action = ChangeAction::kDeleted;
  deleted.object = ChangeObject::kRecords;
  deleted.table = "Pedidos";
  deleted.name = "ClientesPedidos";
  deleted.count = 3;
  Warning warning;
  warning.text = "El índice ux de la tabla T no se creó.";
  EXPECT_EQ(ChangeListText({deleted}, {warning}, false, Language::kSpanish),
            "Cambios: 1 cambios, 1 destruyen datos\nTabla Pedidos\n"
            "  borrado registros por ClientesPedidos  [DESTRUYE DATOS: 3]\n"
            "Advertencias:\n  El índice ux de la tabla T no se creó.\n");
}

}  // namespace
}  // namespace dbupdate::cli
