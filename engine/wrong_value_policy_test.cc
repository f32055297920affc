#include "engine/wrong_value_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbupdate/settings.h"
#include "messages/catalogue.h"
#include "messages/progress.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_host.h"

namespace dbupdate::engine {
namespace {

using testing::ScriptedHost;

// A control with the given policy and the scripted host.
struct PolicyControl : testing::TestControlLink {
  PolicyControl(ScriptedHost& host, int32_t policy) : TestControlLink(host) { SetPolicy(policy); }
};

// One blocked object in one language, with the texts its boxes must show.
struct TextCase {
  const char* name;
  int32_t language_base;
  BlockedObject blocked;
  WrongValueTexts texts;
};

const std::string kAbortEn = "The structure update of database was aborted. Update is incomplete ";
const std::string kAbortEs =
    "Se terminó prematuramente la actualización de estructura de la base de datos. "
    "La actualización está incompleta";

std::vector<TextCase> TextCases() {
  return {
      {"key, English", kEnglishBase, BlockedObject::PrimaryKey("Orders"),
       {"There are null values in fields that belong to a new primary key in records in the "
        "table Orders. It is necessary to delete these records containing null values in order "
        "to create the new primary key. Delete the records?",
        "The records where not deleted and the primary key was not created",
        "The primary key of table Orders was not created because of null values in the fields "
        "of the registers",
        kAbortEn + " because of null values in the fields of the registers of the table Orders.",
        kAbortEn}},
      {"relation, English", kEnglishBase, BlockedObject::Relation("OrdersCustomers", "Orders"),
       {"There are records in the table Orders that breaks the new referential integrity rules. "
        "It is necessary to delete this records in order to create the relation OrdersCustomers "
        "¿Delete the records?",
        "The records where not deleted and the relation was not created",
        "The relation OrdersCustomers was not created because the table Orders has records that "
        "have values breaking the new referential integrity rules.",
        kAbortEn + " because the relation OrdersCustomers could not be created because the table "
                   "Orders has records that have values breaking the new referential integrity "
                   "rules.",
        kAbortEn}},
      {"key, Spanish", kSpanishBase, BlockedObject::PrimaryKey("Pedidos"),
       {"Existen valores nulos en campos que ahora pertenecen a la clave principal en registros "
        "de la tabla Pedidos. Es necesario eliminar estos registros que contienen valores nulos "
        "para poder crear esta clave. ¿Hacerlo?",
        "Los registros no fueron eliminados y la clave primario no fue creada",
        "No se creó la clave primaria de la tabla Pedidos debido a que contiene valores nulos "
        "en los campos de los registros",
        kAbortEs + " debido a que hay valores nulos en los campos de los registros de la tabla "
                   "Pedidos.",
        kAbortEs}},
      {"relation, Spanish", kSpanishBase, BlockedObject::Relation("PedidosClientes", "Pedidos"),
       {"Existen registros en la tabla Pedidos que infringen la nuevas reglas de integridad "
        "referencial. Es necesario borrar estos registros para poder crear la relación "
        "PedidosClientes ¿Hacerlo?",
        "Los registros no fueron eliminados y la relación no fue creada",
        "La relación PedidosClientes no fue creada debido a que la tabla Pedidos contiene "
        "registros que tienen valores que infringirían las nuevas reglas de integridad "
        "referencial.",
        kAbortEs + " debido a que no se pudo crear la relación PedidosClientes porque la tabla "
                   "Pedidos contiene registros que tienen valores que infringirían las nuevas "
                   "reglas de integridad referencial.",
        kAbortEs}},
  };
}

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
    case Text::kShortAbort:
      break;
  }
  return texts.short_abort;
}

// A box the decision shows, and the button the user presses on it.
struct Box {
  int32_t style;
  Text text;
  int32_t pressed = kMbResultOk;
};

// The decision table, row by row.
struct DecisionRow {
  const char* name;
  int32_t policy;
  std::vector<Box> boxes;
  WrongValueOutcome outcome;
  bool left_out;
};

const std::vector<DecisionRow> kDecisionTable = {
    {"auto deletion", dbuAutoDeletion, {}, WrongValueOutcome::kDelete, false},
    {"no create", dbuNoCreate, {{48, Text::kFullSkip}}, WrongValueOutcome::kSkip, true},
    {"abort", dbuAbortUpdate, {{48, Text::kFullAbort}}, WrongValueOutcome::kAbort, false},
    {"prompt, Yes", dbuPromptToUser, {{3, Text::kQuestion, kMbResultYes}},
     WrongValueOutcome::kDelete, false},
    {"prompt, No", dbuPromptToUser,
     {{3, Text::kQuestion, kMbResultNo}, {64, Text::kShortSkip}}, WrongValueOutcome::kSkip,
     false},
    {"prompt, Cancel", dbuPromptToUser,
     {{3, Text::kQuestion, kMbResultCancel}, {64, Text::kShortAbort}},
     WrongValueOutcome::kAbort, false},
};

class WrongValuePolicyTest : public ::testing::Test {
 protected:
  ~WrongValuePolicyTest() override { SetLanguageBase(kEnglishBase); }
};

TEST_F(WrongValuePolicyTest, TextsAreJoinedFromTheCatalogueInTheCurrentLanguage) {
  for (const TextCase& c : TextCases()) {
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

TEST_F(WrongValuePolicyTest, EveryRowOfTheDecisionTableInBothCasesAndLanguages) {
  for (const TextCase& c : TextCases()) {
    for (const DecisionRow& row : kDecisionTable) {
      SCOPED_TRACE(std::string(c.name) + " / " + row.name);
      SetLanguageBase(c.language_base);
      ScriptedHost host;
      ProgressHostScope scope(host);
      PolicyControl control(host, row.policy);
      for (const Box& box : row.boxes) host.AnswerMessageBox(box.pressed);
      bool left_out = false;

      EXPECT_EQ(DecidirBorradoDeRegistros(control, c.blocked, left_out), row.outcome);
      EXPECT_EQ(left_out, row.left_out);

      // Each box, with its style and exact text, is followed by one icon tick.
      std::vector<std::string> expected;
      for (const Box& box : row.boxes) {
        expected.push_back("box:" + std::to_string(box.style) + ":" + Pick(c.texts, box.text));
        expected.push_back("icon");
      }
      std::vector<std::string> seen;
      for (const std::string& call : host.calls()) {
        if (call.starts_with("box:")) seen.push_back(call);
        if (call.starts_with("icon:")) seen.push_back("icon");
        EXPECT_FALSE(call.starts_with("text:")) << call;
      }
      EXPECT_EQ(seen, expected);
    }
  }
}

TEST_F(WrongValuePolicyTest, ALeftOutFlagAlreadySetStaysSet) {
  for (const DecisionRow& row : kDecisionTable) {
    SCOPED_TRACE(row.name);
    ScriptedHost host;
    ProgressHostScope scope(host);
    PolicyControl control(host, row.policy);
    for (const Box& box : row.boxes) host.AnswerMessageBox(box.pressed);
    bool left_out = true;
    DecidirBorradoDeRegistros(control, BlockedObject::PrimaryKey("T"), left_out);
    EXPECT_TRUE(left_out);
  }
}

}  // namespace
}  // namespace dbupdate::engine
