// Virtual tables as single objects and the triggers a rebuild cannot keep,
// end to end: files made by the sqlite3 shell, the real command, and what
// the run's JSON document, its plan and SQLite itself say afterwards.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/command_runner.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/native_schema.h"
#include "tests/support/schema_snapshot.h"
#include "tests/support/temp_dir.h"

namespace dbupdate {
namespace {

using testing::CommandResult;
using testing::RunCommand;

// Gives -1 when the key is absent; otherwise the first match in the document counts. It reads the
// counters as well as the error's number.
int JsonNumber(const std::string& json, const std::string& key) {
  std::smatch match;
  if (!std::regex_search(json, match, std::regex("\"" + key + "\": (-?[0-9]+)"))) return -1;
  return std::stoi(match[1]);
}

// The change list's entries as "action object name".
std::vector<std::string> Entries(const std::string& json, const std::string& list) {
  // The list is cut out from its key to the next closing bracket, which keeps "changes" and
  // "warnings" apart. With a missing key, find starting at npos gives npos again, and the check
  // below returns an empty list before substr could throw.
  const std::size_t start = json.find("\"" + list + "\": [");
  const std::size_t end = json.find("]", start);
  std::vector<std::string> entries;
  if (start == std::string::npos || end == std::string::npos) return entries;
  const std::string part = json.substr(start, end - start);
  // The keys have to come in this order and with this spacing. The table's value is matched but
  // left out of the result, so a dropped column reads "deleted field legacy" without its table.
  const std::regex entry(
      "\"action\": \"([a-zA-Z]+)\", \"object\": \"([a-zA-Z]+)\", \"table\": \"[^\"]*\", "
      "\"name\": \"([^\"]*)\"");
  for (std::sregex_iterator it(part.begin(), part.end(), entry), last; it != last; ++it) {
    entries.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
  }
  return entries;
}

// Only names the two files; neither exists until a test makes it. dir_ is declared first because
// both paths are built from it.
class Files : public ::testing::Test {
 protected:
  Files() : reference_(dir_.File("reference.db")), target_(dir_.File("target.db")) {}
  testing::TempDir dir_;
  std::string reference_;
  std::string target_;
};

// The rowids 7 and 9 are not consecutive, so a rebuild that numbered the rows afresh would show.
// "running late" serves the stemming search, and 'ran' in notes the external-content index.
constexpr const char* kDocs =
    "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
    "INSERT INTO notes VALUES (1, 'walking home'), (2, 'ran');"
    "CREATE VIRTUAL TABLE docs USING fts5(title, body);"
    "INSERT INTO docs (rowid, title, body) VALUES (7, 'one', 'running late'), (9, 'two', 'x');";

// The rows are indexed again by the new statement: the stemming tokenizer
// finds a word the old index could only find as written.
TEST_F(Files, AChangedVirtualTableIsMadeAgainWithItsRows) {
  testing::MakeWithShell(target_, kDocs);
  testing::MakeWithShell(reference_,
                         "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                         "CREATE VIRTUAL TABLE docs USING fts5(title, body, tokenize = 'porter');"
                         "CREATE VIRTUAL TABLE notes_fts USING fts5(body, content = 'notes',"
                         " content_rowid = 'id');");
  const std::string search = "SELECT rowid, title FROM docs WHERE docs MATCH 'run' ORDER BY rowid";
  // Without stemming the index holds "running" but not "run". The empty result here proves that
  // the later hit comes from the new tokenizer.
  ASSERT_EQ(testing::QueryFile(target_, search), std::vector<std::string>{});

  // Without --json the plan is printed as text, with the old and the new statement in full. It
  // leaves the target alone, so the real run below still has both changes to make.
  const CommandResult plan = RunCommand({"--dry-run", reference_, target_});
  EXPECT_NE(plan.out.find("rebuilt virtual table docs: CREATE VIRTUAL TABLE docs USING fts5"
                          "(title, body) -> CREATE VIRTUAL TABLE docs USING fts5(title, body,"
                          " tokenize = 'porter')"),
            std::string::npos)
      << plan.out;
  EXPECT_NE(plan.out.find("added virtual table notes_fts"), std::string::npos) << plan.out;

  const CommandResult run = RunCommand({"--json", reference_, target_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(
      Entries(run.out, "changes"),
      (std::vector<std::string>{"rebuilt virtualTable docs", "added virtualTable notes_fts"}));
  EXPECT_EQ(JsonNumber(run.out, "RecreatedVirtualTables"), 1);
  EXPECT_EQ(JsonNumber(run.out, "AddedVirtualTables"), 1);
  EXPECT_EQ(testing::QueryFile(target_, search), std::vector<std::string>{"7|one"});
  EXPECT_EQ(testing::QueryFile(target_, "SELECT rowid, body FROM docs ORDER BY rowid"),
            (std::vector<std::string>{"7|running late", "9|x"}));
  // The external-content index the application fills from its own table.
  testing::MakeWithShell(target_, "INSERT INTO notes_fts (notes_fts) VALUES ('rebuild');");
  // The word stands in row 2 of notes, and content_rowid = 'id' makes that id the rowid the index
  // returns.
  EXPECT_EQ(testing::QueryFile(target_, "SELECT rowid FROM notes_fts WHERE notes_fts MATCH 'ran'"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(testing::FileProblems(target_), std::vector<std::string>{});
}

// Its rows are data: a run told to destroy none refuses to drop it.
TEST_F(Files, DroppingAVirtualTableWithRowsDestroysData) {
  testing::MakeWithShell(target_, kDocs);
  testing::MakeWithShell(reference_, "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);");
  const auto before = testing::FileContent(target_);
  // The plan is made on a copy, and the refusal comes before the target is touched, so its content
  // has to equal what was read before. The later run without the option then starts from the same
  // file.
  const CommandResult refused = RunCommand({"--json", "--forbid-data-loss", reference_, target_});
  EXPECT_NE(refused.status, 0);
  EXPECT_EQ(JsonNumber(refused.out, "number"), 8950) << refused.out;
  EXPECT_EQ(testing::FileContent(target_), before);

  const CommandResult run = RunCommand({"--json", reference_, target_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Entries(run.out, "changes"), std::vector<std::string>{"deleted virtualTable docs"});
  EXPECT_EQ(JsonNumber(run.out, "DeletedVirtualTables"), 1);
  // FTS5 keeps its data in shadow tables such as docs_data and docs_content, which sqlite_schema
  // lists too. Finding notes alone shows that they went with docs, although the change list names
  // only docs.
  EXPECT_EQ(testing::QueryFile(target_, "SELECT name FROM sqlite_schema ORDER BY name"),
            std::vector<std::string>{"notes"});
}

// The language is used twice: as the value of --language and as the last part of the test's name.
struct ModuleCase {
  const char* language;
  const char* text;
};

// Files is already a ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class MissingModule : public Files, public ::testing::WithParamInterface<ModuleCase> {};

// A module the shell knows is not one this library has; the statement is
// put in the schema as the shell keeps it, so the file is one it wrote.
TEST_P(MissingModule, IsErrorAndTheTargetStaysAsItWas) {
  testing::MakeWithShell(target_, kDocs);
  // CREATE VIRTUAL TABLE fails for a module SQLite cannot find, hence the direct insert into
  // sqlite_schema; rootpage is 0 because a virtual table has no b-tree of its own. The extra
  // column and the absence of docs are real differences, so a run that stopped halfway would show
  // in the target.
  testing::MakeWithShell(reference_,
                         "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, extra INT);"
                         "PRAGMA writable_schema = ON;"
                         "INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES"
                         " ('table', 'files', 'files', 0,"
                         " 'CREATE VIRTUAL TABLE files USING elsewhere(path)');");
  const auto before = testing::FileContent(target_);
  const CommandResult run =
      RunCommand({"--json", "--language", GetParam().language, reference_, target_});
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(JsonNumber(run.out, "number"), 8941) << run.out;
  EXPECT_NE(run.out.find(GetParam().text), std::string::npos) << run.out;
  EXPECT_EQ(testing::FileContent(target_), before);
  // The old index still answers, so docs was not dropped although the reference lacks it.
  EXPECT_EQ(testing::QueryFile(target_, "SELECT rowid FROM docs WHERE docs MATCH 'running'"),
            std::vector<std::string>{"7"});
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MissingModule,
    ::testing::Values(
        ModuleCase{"en",
                   "The virtual table files needs the module elsewhere, which this SQLite library"
                   " does not have."},
        ModuleCase{"es",
                   "La tabla virtual files necesita el módulo elsewhere, que esta biblioteca de"
                   " SQLite no tiene."}),
    [](const auto& info) { return std::string(info.param.language); });

// The two lists hold entries in the form that Entries returns and in the document's order. The
// name becomes part of the test's name, so it has to be unique and free of spaces.
struct RebuildCase {
  const char* name;
  const char* reference_trigger;  // "" when the reference has none
  std::vector<std::string> changes;
  std::vector<std::string> warnings;
};

class TriggerOfARebuiltTable : public Files, public ::testing::WithParamInterface<RebuildCase> {};

// The rebuild that drops a column cannot keep a trigger that uses it: the
// drop is a change of the run, and one nothing makes again is a warning.
TEST_P(TriggerOfARebuiltTable, IsListedAndNeverLostUnsaid) {
  const RebuildCase& c = GetParam();
  // The trigger reads new.legacy, the very column the reference lacks, so it could not work on the
  // rebuilt table.
  testing::MakeWithShell(target_,
                         "CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT, legacy TEXT);"
                         "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);"
                         "INSERT INTO t VALUES (1, 'x', 'o');"
                         "CREATE TRIGGER t_logged AFTER UPDATE ON t BEGIN"
                         " INSERT INTO log (what) VALUES (new.legacy); END;");
  testing::MakeWithShell(reference_,
                         std::string("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, a TEXT);"
                                     "CREATE TABLE log (id INTEGER PRIMARY KEY, what TEXT);") +
                             c.reference_trigger);
  const CommandResult run = RunCommand({"--json", reference_, target_});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Entries(run.out, "changes"), c.changes) << run.out;
  EXPECT_EQ(Entries(run.out, "warnings"), c.warnings) << run.out;
  EXPECT_EQ(
      testing::LinesDifference(testing::NativeSchema(reference_), testing::NativeSchema(target_)),
      "");
  // A trigger left behind with new.legacy would make this UPDATE fail, so the changed row shows
  // that the table can still be written to after the rebuild.
  testing::MakeWithShell(target_, "UPDATE t SET a = 'y';");
  EXPECT_EQ(testing::QueryFile(target_, "SELECT id, a FROM t"), std::vector<std::string>{"1|y"});
  EXPECT_EQ(testing::FileProblems(target_), std::vector<std::string>{});
}

// In the first case the reference has its own t_logged, which uses new.a: the drop and the
// addition are both changes, and there is no warning. In the second nothing replaces the trigger,
// so the same drop stands in both lists.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerOfARebuiltTable,
    ::testing::Values(RebuildCase{"MadeAgainByTheReference",
                                  "CREATE TRIGGER t_logged AFTER UPDATE ON t BEGIN"
                                  " INSERT INTO log (what) VALUES (new.a); END;",
                                  {"deleted field legacy", "deleted trigger t_logged",
                                   "added trigger t_logged"},
                                  {}},
                      RebuildCase{"NotInTheReference",
                                  "",
                                  {"deleted field legacy", "deleted trigger t_logged"},
                                  {"deleted trigger t_logged"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dbupdate
