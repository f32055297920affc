/*
 * Checks the wrong-value decision twice: first the joined texts alone, then whole runs on real
 * databases. Four text cases (key or relation, English or Spanish) are crossed with the six rows
 * of a decision table, and each pair gets its own fixture, files, policy and queued button
 * answers. After a run the test compares the recorded boxes with the row, then looks at the
 * counters and the target database to see whether records were deleted, the object was made and
 * later work was still done. The language base outlives a fixture, so it is set per case and put
 * back at the end.
 */
#include "engine/wrong_value_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/settings.h"
#include "messages/catalogue.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::engine {
namespace {

using testing::EngineFixture;
using testing::Rows;

// The texts of one blocked object in one language.
struct TextCase {
  const char* name;
  int32_t language_base;
  BlockedObject blocked;
  WrongValueTexts texts;
};

// Ends in a space, while the reasons joined to it below begin with one, so the full English abort
// text holds two spaces in a row. The Spanish text has no space at its end.
const std::string kAbortEn = "The structure update of database was aborted. Update is incomplete ";
const std::string kAbortEs =
    "Se terminó prematuramente la actualización de estructura de la base de datos. "
    "La actualización está incompleta";

// The five texts stand in the field order of WrongValueTexts: question, short skip, full skip,
// full abort, short abort. They are written out whole instead of being joined from the catalogue,
// so a changed message number or a changed order of pieces shows up as a difference.
const TextCase kKeyEnglish{
    "key, English", kEnglishBase, BlockedObject::PrimaryKey("Orders"),
    {"There are null values in fields that belong to a new primary key in records in the table "
     "Orders. It is necessary to delete these records containing null values in order to create "
     "the new primary key. Delete the records?",
     "The records where not deleted and the primary key was not created",
     "The primary key of table Orders was not created because of null values in the fields of "
     "the registers",
     kAbortEn + " because of null values in the fields of the registers of the table Orders.",
     kAbortEn}};
// Relation takes the relation's name first and the foreign table second; BlockedObject stores them
// the other way round, table before relation.
const TextCase kRelationEnglish{
    "relation, English", kEnglishBase, BlockedObject::Relation("OrdersCustomers", "Orders"),
    {"There are records in the table Orders that breaks the new referential integrity rules. It "
     "is necessary to delete this records in order to create the relation OrdersCustomers "
     "¿Delete the records?",
     "The records where not deleted and the relation was not created",
     "The relation OrdersCustomers was not created because the table Orders has records that "
     "have values breaking the new referential integrity rules.",
     kAbortEn + " because the relation OrdersCustomers could not be created because the table "
                "Orders has records that have values breaking the new referential integrity "
                "rules.",
     kAbortEn}};
const TextCase kKeySpanish{
    "key, Spanish", kSpanishBase, BlockedObject::PrimaryKey("Orders"),
    {"Existen valores nulos en campos que ahora pertenecen a la clave principal en registros de "
     "la tabla Orders. Es necesario eliminar estos registros que contienen valores nulos para "
     "poder crear esta clave. ¿Hacerlo?",
     "Los registros no fueron eliminados y la clave primario no fue creada",
     "No se creó la clave primaria de la tabla Orders debido a que contiene valores nulos en los "
     "campos de los registros",
     kAbortEs + " debido a que hay valores nulos en los campos de los registros de la tabla "
                "Orders.",
     kAbortEs}};
const TextCase kRelationSpanish{
    "relation, Spanish", kSpanishBase, BlockedObject::Relation("OrdersCustomers", "Orders"),
    {"Existen registros en la tabla Orders que infringen la nuevas reglas de integridad "
     "referencial. Es necesario borrar estos registros para poder crear la relación "
     "OrdersCustomers ¿Hacerlo?",
     "Los registros no fueron eliminados y la relación no fue creada",
     "La relación OrdersCustomers no fue creada debido a que la tabla Orders contiene registros "
     "que tienen valores que infringirían las nuevas reglas de integridad referencial.",
     kAbortEs + " debido a que no se pudo crear la relación OrdersCustomers porque la tabla "
                "Orders contiene registros que tienen valores que infringirían las nuevas reglas "
                "de integridad referencial.",
     kAbortEs}};

class WrongValuePolicyTest : public ::testing::Test {
 protected:
  // The last text case leaves the Spanish base set, and the destructor runs even when a test
  // fails, so the next test starts in English either way.
  ~WrongValuePolicyTest() override { SetLanguageBase(kEnglishBase); }
};

TEST_F(WrongValuePolicyTest, TextsAreJoinedFromTheCatalogueInTheCurrentLanguage) {
  for (const TextCase& c : {kKeyEnglish, kRelationEnglish, kKeySpanish, kRelationSpanish}) {
    SCOPED_TRACE(c.name);
    SetLanguageBase(c.language_base);
    const WrongValueTexts texts = TextsFor(c.blocked);
    EXPECT_EQ(texts.question, c.texts.question);
    EXPECT_EQ(texts.short_skip, c.texts.short_skip);
    EXPECT_EQ(texts.full_skip, c.texts.full_skip);
    EXPECT_EQ(texts.full_abort, c.texts.full_abort);
    EXPECT_EQ(texts.short_abort, c.texts.short_abort);
  }
}

// Names a field of WrongValueTexts, so that one decision row can serve all four text cases; Pick
// turns it into the actual text once the case is known.
enum class Text { kQuestion, kShortSkip, kFullSkip, kFullAbort, kShortAbort };

const std::string& Pick(const WrongValueTexts& texts, Text which) {
  switch (which) {
    case Text::kQuestion:
      return texts.question;
    case Text::kShortSkip:
      return texts.short_skip;
    case Text::kFullSkip:
      return texts.full_skip;
    case Text::kFullAbort:
      return texts.full_abort;
    // Leaves the switch for the return below it, so that the function ends in a return on every
    // path while each enumerator still has its own case.
    case Text::kShortAbort:
      break;
  }
  return texts.short_abort;
}

// A box the decision shows, and the button the user presses on it.
struct Box {
  int32_t style;
  Text text;
  // Boxes that only inform need no answer of their own and take OK; the question rows name the
  // button they press.
  int32_t pressed = kMbResultOk;
};

// The decision table, row by row, with what the run then does.
struct DecisionRow {
  const char* name;
  int32_t policy;
  std::vector<Box> boxes;
  WrongValueOutcome outcome;
  bool result;  // the run's result: False after no create (left out) and after an abort
};

// The styles are plain numbers, so the test also pins the values passed to the host: 3 for the
// question, 48 for the warnings of a fixed policy, 64 for the information after an answer.
// Skipping gives two results: "no create" sets left_out and the run returns false, while a user's
// No leaves it alone and the run returns true.
const std::vector<DecisionRow> kDecisionTable = {
    {"auto deletion", dbuAutoDeletion, {}, WrongValueOutcome::kDelete, true},
    {"no create", dbuNoCreate, {{48, Text::kFullSkip}}, WrongValueOutcome::kSkip, false},
    {"abort", dbuAbortUpdate, {{48, Text::kFullAbort}}, WrongValueOutcome::kAbort, false},
    {"prompt, Yes", dbuPromptToUser, {{3, Text::kQuestion, kMbResultYes}},
     WrongValueOutcome::kDelete, true},
    {"prompt, No", dbuPromptToUser,
     {{3, Text::kQuestion, kMbResultNo}, {64, Text::kShortSkip}}, WrongValueOutcome::kSkip,
     true},
    {"prompt, Cancel", dbuPromptToUser,
     {{3, Text::kQuestion, kMbResultCancel}, {64, Text::kShortAbort}},
     WrongValueOutcome::kAbort, false},
};

// A new primary key over OrderID, where one order has none; a later table
// shows whether the run went on.
const char kKeyReference[] =
    "CREATE TABLE Orders(OrderID INT, Item VARCHAR(20), CONSTRAINT PrimaryKey PRIMARY KEY(OrderID));"
    "CREATE TABLE Zones(ZoneID INT);";
// The record with 'b' has no OrderID and is the one that blocks the key: deleting it leaves two of
// the three records.
const char kKeyTarget[] =
    "CREATE TABLE Orders(OrderID INT, Item VARCHAR(20));"
    "INSERT INTO Orders VALUES (1, 'a'), (NULL, 'b'), (3, 'c');";

// A new relation from Orders.CustomerID to Customers.ID, where order 11 has
// no customer; an index of Zones, made by the indexes pass, shows whether the
// run went on.
const char kRelationReference[] =
    "CREATE TABLE Customers(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
    "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID),"
    " CONSTRAINT OrdersCustomers FOREIGN KEY(CustomerID) REFERENCES Customers(ID));"
    "CREATE INDEX OrdersCustomers ON Orders(CustomerID);"
    "CREATE TABLE Zones(ZoneID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ZoneID));"
    "CREATE INDEX ByZone ON Zones(ZoneID DESC);";
// Only customers 1 and 2 exist, so order 11 with customer 5 breaks the relation, and deleting it
// leaves orders 10 and 12.
const char kRelationTarget[] =
    "CREATE TABLE Customers(ID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ID));"
    "CREATE TABLE Orders(OrderID INT, CustomerID INT, CONSTRAINT PrimaryKey PRIMARY KEY(OrderID));"
    "CREATE TABLE Zones(ZoneID INT, CONSTRAINT PrimaryKey PRIMARY KEY(ZoneID));"
    "INSERT INTO Customers VALUES (1), (2);"
    "INSERT INTO Orders VALUES (10, 1), (11, 5), (12, 2);";

// The boxes of the run, each with the call that followed it.
std::vector<std::string> BoxesAndTicks(const testing::ScriptedHost& host) {
  // Each box gives two entries, its own text and then "#" or "no tick". A missing tick therefore
  // fails the comparison at the box it belongs to, and a box that is the very last call counts as
  // "no tick" without reading past the end.
  std::vector<std::string> seen;
  const std::vector<std::string>& calls = host.calls();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].starts_with("box:")) continue;
    seen.push_back(calls[i]);
    seen.push_back(i + 1 < calls.size() && calls[i + 1].starts_with("icon:") ? "#" : "no tick");
  }
  return seen;
}

TEST_F(WrongValuePolicyTest, EveryRowOfTheDecisionTableInBothCasesAndLanguages) {
  // Four text cases times six rows make 24 runs, each named by the trace when it fails.
  for (const TextCase& c : {kKeyEnglish, kRelationEnglish, kKeySpanish, kRelationSpanish}) {
    const bool key_case = c.blocked.kind == BlockedObject::Kind::kPrimaryKey;
    for (const DecisionRow& row : kDecisionTable) {
      SCOPED_TRACE(std::string(c.name) + " / " + row.name);
      EngineFixture fixture;
      SetLanguageBase(c.language_base);  // after the fixture, which sets English
      if (key_case) {
        fixture.MakeFiles(kKeyReference, kKeyTarget);
      } else {
        fixture.MakeFiles(kRelationReference, kRelationTarget);
      }
      fixture.link().SetPolicy(row.policy);
      // The answers are queued before the run in the order the boxes appear, one for every box,
      // information boxes included.
      for (const Box& box : row.boxes) fixture.host().AnswerMessageBox(box.pressed);

      // The test never sees left_out directly; it shows here, as a false result for "no create"
      // although that run goes on to the later objects.
      EXPECT_EQ(fixture.Run(), row.result);

      // Built in the same pairs as BoxesAndTicks. For "auto deletion" the list stays empty, so the
      // comparison also proves that no box appeared.
      std::vector<std::string> expected;
      for (const Box& box : row.boxes) {
        expected.push_back("box:" + std::to_string(box.style) + ":" + Pick(c.texts, box.text));
        expected.push_back("#");
      }
      EXPECT_EQ(BoxesAndTicks(fixture.host()), expected);

      // A row that is neither deleted nor aborted is a skip: the records stay and the object is
      // missing, but the work after it is still done.
      const bool deleted = row.outcome == WrongValueOutcome::kDelete;
      const bool aborted = row.outcome == WrongValueOutcome::kAbort;
      if (key_case) {
        // Of the three orders only the one without an OrderID may go. A skip or an abort must
        // leave all three.
        EXPECT_EQ(fixture.QueryTarget("SELECT count(*) FROM Orders"),
                  Rows{deleted ? "2" : "3"});
        EXPECT_EQ(fixture.CounterOf(Counter::DeletedRegistersForNullValuesInNewprimaryKeys),
                  deleted ? 1 : 0);
        EXPECT_EQ(fixture.CounterOf(Counter::AddedPrimaryKeys), deleted ? 1 : 0);
        // Reads the table's own SQL as well as the counter, so a counted key that was never
        // written, or a written key that was never counted, is caught.
        EXPECT_EQ(fixture.TargetTableSql("Orders").find("PRIMARY KEY") != std::string::npos,
                  deleted);
        // Zones comes after Orders: an abort never reaches it.
        EXPECT_EQ(fixture.CounterOf(Counter::AddedTables), aborted ? 0 : 1);
      } else {
        // The order numbers are compared, not just their count, so deleting a valid order in place
        // of 11 would fail.
        const Rows kept = deleted ? Rows{"10", "12"} : Rows{"10", "11", "12"};
        EXPECT_EQ(fixture.QueryTarget("SELECT OrderID FROM Orders ORDER BY OrderID"), kept);
        EXPECT_EQ(fixture.CounterOf(Counter::DeletedRegistersForNewReferentialIntegrityRules),
                  deleted ? 1 : 0);
        EXPECT_EQ(fixture.CounterOf(Counter::AddedRelations), deleted ? 1 : 0);
        // SQLite lists one row per column of a foreign key, and this key has one column, so "1"
        // means the relation exists.
        EXPECT_EQ(fixture.QueryTarget("SELECT count(*) FROM pragma_foreign_key_list('Orders')"),
                  Rows{deleted ? "1" : "0"});
        // The indexes pass follows the relations pass: an abort never reaches it.
        EXPECT_EQ(fixture.QueryTarget(
                      "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'ByZone'"),
                  Rows{aborted ? "0" : "1"});
      }
    }
  }
}

}  // namespace
}  // namespace dbupdate::engine
