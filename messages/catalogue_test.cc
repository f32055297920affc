/*
 * Checks the message lookup against texts written out by hand, against numbers without an entry
 * and against sums outside the 16-bit range. Each test stores a language base before it looks
 * anything up, since the answer depends on both base and number. The base is process-wide state,
 * so the fixture sets it to English after each test. The expected texts stand apart from the table
 * the catalogue compiles, so an accidental edit there shows up as a mismatch.
 */
#include "messages/catalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/message_numbers.h"
#include "tests/support/error_from.h"

namespace dbupdate {
namespace {

// One expected answer: number goes to GetMessage unchanged while base picks the language, so {2,
// kEnglishBase, ...} stands for identifier 1002. The text is compared whole, blanks at either end
// included.
struct QuotedText {
  int32_t number;
  int32_t base;
  const char* text;
};

// Every quoted text of the catalogue, blanks included, written out here apart
// from the table the catalogue compiles.
constexpr QuotedText kQuoted[] = {
    {1, kSpanishBase, "Actualizando la estructura de la base de datos... Por favor espere"},
    {1, kEnglishBase, "Updating database structure... Please wait"},
    {2, kSpanishBase, "Leyendo información..."},
    {2, kEnglishBase, "Reading information..."},
    {3, kSpanishBase, "Cerrando base de datos..."},
    {3, kEnglishBase, "Closing database..."},
    {4, kSpanishBase, "Terminando actualización..."},
    {4, kEnglishBase, "Finishing update..."},
    {5, kSpanishBase, "Compactando base de datos..."},
    {5, kEnglishBase, "Compacting database..."},
    {6, kSpanishBase, "Estructura de base de datos actualizada."},
    {7, kSpanishBase, "Verificando relaciones anteriores..."},
    {7, kEnglishBase, "Verifying previous relations..."},
    {8, kSpanishBase, "Verificando tablas anteriores... "},
    {8, kEnglishBase, "Verifying previous tables... "},
    {9, kSpanishBase, "Verificando campos tablas anteriores... Paso "},
    {9, kEnglishBase, "Verifying previous tables fields... Pass "},
    {10, kSpanishBase, "Verificando campos de tablas anteriores..."},
    {10, kEnglishBase, "Verifying previous tables fields..."},
    {11, kSpanishBase, "Verificando tabla "},
    {11, kEnglishBase, "Verifying table "},
    {12, kSpanishBase, "Verificando relaciones... Paso "},
    {12, kEnglishBase, "Verifying relations... Pass "},
    {13, kSpanishBase, "Verificando relaciones..."},
    {13, kEnglishBase, "Verifying relations..."},
    {14, kSpanishBase, "Verificando índices... Paso "},
    {14, kEnglishBase, "Verifying indexes... Pass "},
    {15, kSpanishBase, "Verificando índices..."},
    {15, kEnglishBase, "Verifying indexes..."},
    {16, kSpanishBase, "La tabla ya debería estar"},
    {16, kEnglishBase, "The table should be already"},
    {17, kSpanishBase, "El objeto debe ser Tabledef, Relation o Index"},
    {17, kEnglishBase, "The object must be Tabledef, Relation or Index"},
    {18, kSpanishBase, "El objeto debe ser Field o Index"},
    {18, kEnglishBase, "The object must be Field or Index"},
    {19, kSpanishBase, "Archivo no encontrado"},
    {19, kEnglishBase, "File not found"},
    {20, kSpanishBase, "Archivo DBRef "},
    {20, kEnglishBase, "File DBRef "},
    {21, kSpanishBase, "Archivo DBToUpdate "},
    {21, kEnglishBase, "File DBToUpdate "},
    {22, kSpanishBase, " no encontrado"},
    {22, kEnglishBase, " not found"},
    {23, kSpanishBase, "El valor es incorrecto"},
    {23, kEnglishBase, "Wrong value"},
    {24, kSpanishBase, "Camb&iar"},
    {24, kEnglishBase, "C&hange"},
    {25, kSpanishBase, "Cam&biar"},
    {25, kEnglishBase, "Chan&ge"},
    {26, kSpanishBase,
     "Existen valores nulos en campos que ahora pertenecen a la clave principal en registros de la "
     "tabla "},
    {26, kEnglishBase,
     "There are null values in fields that belong to a new primary key in records in the table "},
    {27, kSpanishBase,
     ". Es necesario eliminar estos registros que contienen valores nulos para poder crear esta "
     "clave. ¿Hacerlo?"},
    {27, kEnglishBase,
     ". It is necessary to delete these records containing null values in order to create the new "
     "primary key. Delete the records?"},
    {28, kSpanishBase, "Existen registros en la tabla "},
    {28, kEnglishBase, "There are records in the table "},
    {29, kSpanishBase,
     " que infringen la nuevas reglas de integridad referencial. Es necesario borrar estos "
     "registros para poder crear la relación "},
    {29, kEnglishBase,
     " that breaks the new referential integrity rules. It is necessary to delete this records in "
     "order to create the relation "},
    {30, kSpanishBase, " ¿Hacerlo?"},
    {30, kEnglishBase, " ¿Delete the records?"},
    {31, kSpanishBase, "Los registros no fueron eliminados y la clave primario no fue creada"},
    {31, kEnglishBase, "The records where not deleted and the primary key was not created"},
    {32, kSpanishBase, "Los registros no fueron eliminados y la relación no fue creada"},
    {32, kEnglishBase, "The records where not deleted and the relation was not created"},
    {33, kSpanishBase,
     "Se terminó prematuramente la actualización de estructura de la base de datos. La "
     "actualización está incompleta"},
    {33, kEnglishBase, "The structure update of database was aborted. Update is incomplete "},
    {34, kSpanishBase, "No se creó la clave primaria de la tabla "},
    {34, kEnglishBase, "The primary key of table "},
    {35, kSpanishBase, " debido a que contiene valores nulos en los campos de los registros"},
    {35, kEnglishBase, " was not created because of null values in the fields of the registers"},
    {36, kSpanishBase,
     " debido a que hay valores nulos en los campos de los registros de la tabla "},
    {36, kEnglishBase, " because of null values in the fields of the registers of the table "},
    {37, kSpanishBase, "La relación "},
    {37, kEnglishBase, "The relation "},
    {38, kSpanishBase, " no fue creada debido a que la tabla "},
    {38, kEnglishBase, " was not created because the table "},
    {39, kSpanishBase,
     " contiene registros que tienen valores que infringirían las nuevas reglas de integridad "
     "referencial."},
    {39, kEnglishBase,
     " has records that have values breaking the new referential integrity rules."},
    {40, kSpanishBase, " debido a que no se pudo crear la relación "},
    {40, kEnglishBase, " because the relation "},
    {41, kSpanishBase, " porque la tabla "},
    {41, kEnglishBase, " could not be created because the table "},
    {42, kSpanishBase, " minutos"},
    {42, kEnglishBase, " minutes"},
    {43, kSpanishBase, " horas "},
    {43, kEnglishBase, " hours "},
    {44, kSpanishBase, "Relaciones eliminadas: "},
    {44, kEnglishBase, "Deleted relations: "},
    {45, kSpanishBase, "Tablas eliminadas: "},
    {45, kEnglishBase, "Deleted tables: "},
    {46, kSpanishBase, "Índices eliminados: "},
    {46, kEnglishBase, "Deleted indexes: "},
    {47, kSpanishBase, "Campos eliminados: "},
    {47, kEnglishBase, "Deleted fields: "},
    {48, kSpanishBase, "Campos agregados: "},
    {48, kEnglishBase, "Added fields: "},
    {49, kSpanishBase, "Tablas agregadas: "},
    {49, kEnglishBase, "Added tables: "},
    {50, kSpanishBase, "Campos de claves principales agregados: "},
    {50, kEnglishBase, "Added primary key fields: "},
    {51, kSpanishBase, "Claves principales agregadas: "},
    {51, kEnglishBase, "Added primary keys: "},
    {52, kSpanishBase, "Registros borrados por valores nulos en nueva clave principal: "},
    {52, kEnglishBase, "Deleted records for null values in new primary key: "},
    {53, kSpanishBase, "Campos relaciones agregados: "},
    {53, kEnglishBase, "Added relation fields: "},
    {54, kSpanishBase, "Relaciones agregadas: "},
    {54, kEnglishBase, "Added relations: "},
    {55, kSpanishBase,
     "Registros borrados por infringir nuevas reglas de integridad referencial: "},
    {55, kEnglishBase, "Deleted records for breaking new referential integrity rules: "},
    {56, kSpanishBase, "Campos de índices agregados: "},
    {56, kEnglishBase, "Added index fields: "},
    {57, kSpanishBase, "Índices agregados: "},
    {57, kEnglishBase, "Added indexes: "},
    {58, kSpanishBase, "Cantidad de pasadas por tablas y relaciones anteriores: "},
    {58, kEnglishBase, "Number of passes on previous tables and relations: "},
    {59, kSpanishBase, "Cantidad de pasadas por campos tablas anteriores: "},
    {59, kEnglishBase, "Number of passes on previous tables fields: "},
    {60, kSpanishBase, "Cantidad de pasadas por relaciones e indices: "},
    {60, kEnglishBase, "Number of passes on relations and indexes: "},
    {61, kSpanishBase, "Tiempo transcurrido: "},
    {61, kEnglishBase, "Elapsed time: "},
    {62, kSpanishBase, "El archivo DBRef y DBToUpdate deben ser diferentes"},
    {62, kEnglishBase, "The files DBToUpdate and DBRef must be different"},
    {63, kSpanishBase, " segundos"},
    {63, kEnglishBase, " seconds"},
    {65, kSpanishBase, "Ub&icar"},
    {65, kEnglishBase, "L&ocate"},
    {66, kSpanishBase, "U&bicar"},
    {66, kEnglishBase, "Loca&te"},
    {69, kSpanishBase, "Página de internet:"},
    {69, kEnglishBase, "Homepage:"},
    {70, kSpanishBase, "&Aceptar"},
    {70, kEnglishBase, "&OK"},
    {71, kSpanishBase, "Operación terminada."},
    {71, kEnglishBase, "Operation finished."},
    {73, kSpanishBase, "Campos actualizados: "},
    {73, kEnglishBase, "Updated fields: "},
    {74, kSpanishBase, "Cambiando tipo de datos a campos de tabla "},
    {74, kEnglishBase, "Changing fields data type of table "},
    {75, kSpanishBase, "cantidad de pasadas por tablas: "},
    {75, kEnglishBase, "Number of passes on tables: "},
    {76, kSpanishBase, " paso "},
    {76, kEnglishBase, " pass "},
    {77, kSpanishBase, "Preparando..."},
    {77, kEnglishBase, "Preparing..."},
    {78, kSpanishBase, "Bases de datos de la versión "},
    {78, kEnglishBase, "Databases version "},
    {79, kSpanishBase, " no están soportadas."},
    {79, kEnglishBase, " not supported."},
    {80, kSpanishBase,
     "La estructura de la base de datos no quedó totalmente actualizada. ¿Quiere mantener o "
     "descartar los cambios hechos?"},
    {80, kEnglishBase,
     "The database structure is not totally updated. Do you want to keep or discard the changes?"},
    {81, kSpanishBase, "&Mantener"},
    {81, kEnglishBase, "&Keep"},
    {82, kSpanishBase, "&Descartar"},
    {82, kEnglishBase, "&Discard"},
    {83, kSpanishBase, "Convirtiendo la versión de base de datos "},
    {83, kEnglishBase, "Converting database version "},
    {84, kSpanishBase, "no especificado"},
    {84, kEnglishBase, "not set"},
};

class CatalogueTest : public ::testing::Test {
 protected:
  // Runs after a failed expectation as well, so a test that ended in Spanish does not hand that
  // base on. It leaves English although the process starts with the Spanish base, so a test that
  // needs a certain language has to set it itself.
  void TearDown() override { SetLanguageBase(kEnglishBase); }
};

// Compares complete strings, so a lost trailing blank fails: message 8 ends in one after its dots,
// message 10 does not. A deliberate change to a listed text has to be made both here and in the
// catalogue. Numbers 64 and 72 and the English text of 6 have no row; the next test covers them.
TEST_F(CatalogueTest, EveryQuotedTextIsExactInItsLanguage) {
  for (const auto& quoted : kQuoted) {
    // Set for each row because neighbouring rows switch language. For {1, kEnglishBase} the lookup
    // forms 1001, finds no entry of that number and then takes the English text of entry 1001 -
    // 1000 = 1.
    SetLanguageBase(quoted.base);
    // A failed EXPECT lets the loop go on, so one run reports all the texts that differ.
    EXPECT_EQ(GetMessage(quoted.number), quoted.text)
        << "message " << quoted.number << " with base " << quoted.base;
  }
}

// For texts not fixed word for word: both languages must answer, neither may be empty and the two
// may not be equal, so the wording can change without touching this test. Equal texts would mean
// an entry that was copied but not translated.
TEST_F(CatalogueTest, TextsLeftToUsExistInBothLanguagesAndDiffer) {
  for (int32_t number : {64, 72}) {
    SetLanguageBase(kSpanishBase);
    const std::string spanish = GetMessage(number);
    SetLanguageBase(kEnglishBase);
    const std::string english = GetMessage(number);
    EXPECT_FALSE(spanish.empty()) << number;
    EXPECT_FALSE(english.empty()) << number;
    EXPECT_NE(spanish, english) << number;
  }
  // The loop's last pass left the English base in force, so this reads identifier 1006, the
  // English text of message 6, whose Spanish text alone is in kQuoted. Placed before the loop, or
  // with the two languages swapped inside it, the line would test something else.
  EXPECT_FALSE(GetMessage(6).empty());
}

// Goes through kLibraryErrorMessages, so a number added to that list is tested without an edit
// here. A listed number without an entry makes GetMessage throw, which fails the test before the
// comparisons.
TEST_F(CatalogueTest, TheLibrarysOwnErrorTextsExistInBothLanguagesAndDiffer) {
  for (int32_t number : kLibraryErrorMessages) {
    SetLanguageBase(kSpanishBase);
    const std::string spanish = GetMessage(number);
    SetLanguageBase(kEnglishBase);
    const std::string english = GetMessage(number);
    EXPECT_FALSE(english.empty()) << number;
    EXPECT_NE(spanish, english) << number;
  }
}

// Asks for the same number under both bases, so an answer remembered from the first lookup would
// be caught. Only the sum moves, from 1001 to 1.
TEST_F(CatalogueTest, LanguageSwitchTakesEffectAtTheNextLookup) {
  SetLanguageBase(kEnglishBase);
  EXPECT_EQ(GetMessage(1), "Updating database structure... Please wait");
  SetLanguageBase(kSpanishBase);
  EXPECT_EQ(GetMessage(1), "Actualizando la estructura de la base de datos... Por favor espere");
  EXPECT_EQ(LanguageBase(), kSpanishBase);
}

// The sums here all lie inside the 16-bit range, so the error has to come from the search and not
// from the range test. The search tries the sum as a Spanish number, then the sum less 1000 as an
// English one: for 1067 both 1067 and 67 miss, for 85 both 85 and -915.
TEST_F(CatalogueTest, MissingNumberRaisesResourceNotFoundNamingTheIdentifier) {
  struct Case {
    int32_t base;
    int32_t number;
    // Text that must occur in the description. Zero carries a blank on each side because a bare 0
    // would also be found inside 1000.
    const char* identifier;
  };
  // The numbers 0 and 85 lie just outside the run's messages 1 to 84. With the English base, -1000
  // cancels the base and gives 0, which shows that the description names the sum and not the
  // number passed in.
  for (const Case& c : {Case{kEnglishBase, 67, "1067"}, Case{kEnglishBase, 68, "1068"},
                        Case{kSpanishBase, 0, " 0 "}, Case{kSpanishBase, 85, "85"},
                        Case{kEnglishBase, 0, "1000"}, Case{kEnglishBase, -1000, " 0 "}}) {
    SetLanguageBase(c.base);
    const Error e = testing::ErrorFrom([&] { GetMessage(c.number); });
    EXPECT_EQ(e.number(), kErrResourceNotFound) << c.number;
    EXPECT_NE(e.description().find(c.identifier), std::string::npos) << e.description();
  }
}

// Both numbers miss the range by one: 1000 + 31768 = 32768, above 32767, and 1000 - 33769 =
// -32769, below -32768. The English base is part of the case, since with the Spanish base 31768
// would be in range and go on to the search.
TEST_F(CatalogueTest, IdentifierBeyondSixteenBitsOverflows) {
  SetLanguageBase(kEnglishBase);
  for (int32_t number : {31768, -33769}) {
    // The number alone tells the two failures apart: a sum that passed the range test and was not
    // found would give kErrResourceNotFound instead.
    EXPECT_EQ(testing::ErrorNumberOf([&] { GetMessage(number); }), kErrOverflow) << number;
  }
}

}  // namespace
}  // namespace dbupdate
