/*
 * Keeps the command's own texts in Spanish and English side by side and builds the one a caller
 * asks for. Text looks the id up in the constant table, takes the pattern of the wanted language
 * and copies it once from left to right, putting the arguments in place of the marks {1} and {2}.
 * The help texts go the same way, so a mark written in them would be replaced too.
 */
#include "cli/texts.h"

namespace dbupdate::cli {
namespace {

// One text in both languages, as pointers to string literals that live as long as the program.
// Both pointers have the same type, so a row with the languages swapped still compiles; Spanish
// comes first.
struct Entry {
  CliText id;
  const char* spanish;
  const char* english;
};

// A raw literal, so line breaks, quotes and indentation stay as typed. The text begins right after
// the opening parenthesis to avoid an empty first line. A closing parenthesis followed directly by
// a double quote would end the literal early; the text has the two only the other way round, as
// after ".bak". Option descriptions start 22 columns in, or on the next line when the option is
// too long. In the backup example the last four characters of data.db are "a.db", which leaves
// "dat" and gives dat.bak.
constexpr const char* kHelpEnglish =
    R"(Usage: dbupdate [OPTIONS] REFERENCE TARGET

Brings the schema of the SQLite database TARGET into line with the schema of
REFERENCE while keeping TARGET's data: tables, fields, indexes, primary keys
and relations that REFERENCE no longer has are removed, missing ones are
created, changed fields are rebuilt with their data. REFERENCE is only read.
A run first copies TARGET to a backup beside it (data.db gives dat.bak: the
last four characters of the name are replaced by ".bak") and compacts TARGET
at the end.

Example:
  dbupdate --summary shipped/app-v2.db ~/.local/share/app/app.db

Options:
  --policy auto|nocreate|abort|prompt
                      records that block a new primary key or relation:
                      auto deletes them (default), nocreate leaves the key or
                      relation out, abort stops the update, prompt asks
                      (needs a terminal)
  --language en|es    language of every text (default en)
  --memory MIB        memory for the run's page cache and sorts (default 64)
  --save-backup       keep the backup file after the run
  --convert-old-versions
                      convert a TARGET of an old file format to the current one
  --summary           show the counters and the list of changes and warnings
                      when the run is done
  --hide              show no progress
  --config FILE       read the settings from an INI file first (a [DBUpdate]
                      section of lines such as SaveBackup=True); options
                      given here override it
  --on-incomplete keep|discard
                      when the update could not be completed: keep the
                      partial changes or go back to TARGET as it was; given,
                      it is the answer, at a terminal too; not given, the
                      question is asked at a terminal, else Keep
  --json              print one JSON document with the outcome, the error and
                      the counters on standard output at the end
  --dry-run           work on a copy and leave TARGET untouched; print the
                      plan: every change by table, data-destroying steps
                      marked with their row counts
  --check             a dry run for CI: status 0 when TARGET is in line with
                      REFERENCE, 6 when a run would change something
  --strict            a run that completes with warnings ends with status 5
  --forbid-data-loss  make the plan on a copy first; when it destroys data
                      (a table or field with data, rows, values), stop with
                      error 8950 before TARGET is touched
  --ref-password-file FILE, --target-password-file FILE
                      read a database's password from the first line of FILE
  -h, --help          show this help
  --version           show the version

Passwords are never given on the command line. Each comes from its file
option, else from DBUPDATE_REF_PASSWORD / DBUPDATE_TARGET_PASSWORD, else, at
a terminal, from a prompt when the database asks for one.

Other commands:
  dbupdate inspect [--json] DATABASE      print the schema as dbupdate sees it
  dbupdate password [--clear] DATABASE    set or clear a database's password
Both read a locked DATABASE's password from DBUPDATE_PASSWORD; password reads
the new one from DBUPDATE_NEW_PASSWORD and asks at a terminal for either when
it is not set.

Exit status: 0 updated; 1 error; 2 bad usage; 3 not fully updated, changes
kept; 4 not fully updated, changes discarded; 5 updated with warnings under
--strict; 6 --check found something to change.
)";

// Carries the same options, defaults and exit statuses as the English help, so a change to one
// belongs in the other too. What the user types stays untranslated, such as option names, the
// value nocreate and the environment variables; the placeholders are translated, TARGET to DESTINO
// and FILE to ARCHIVO. Lines are broken for the Spanish wording, so the two texts do not match
// line for line.
constexpr const char* kHelpSpanish =
    R"(Uso: dbupdate [OPCIONES] REFERENCIA DESTINO

Pone el esquema de la base de datos SQLite DESTINO en línea con el esquema de
REFERENCIA conservando los datos de DESTINO: se eliminan las tablas, campos,
índices, claves principales y relaciones que REFERENCIA ya no tiene, se crean
los que faltan y se reconstruyen con sus datos los campos que cambiaron.
REFERENCIA solo se lee. Una ejecución copia primero DESTINO a una copia de
seguridad a su lado (data.db da dat.bak: los cuatro últimos caracteres del
nombre se cambian por ".bak") y compacta DESTINO al final.

Ejemplo:
  dbupdate --summary entregado/app-v2.db ~/.local/share/app/app.db

Opciones:
  --policy auto|nocreate|abort|prompt
                      registros que impiden una nueva clave principal o
                      relación: auto los borra (por omisión), nocreate deja
                      fuera la clave o la relación, abort detiene la
                      actualización, prompt pregunta (necesita una terminal)
  --language en|es    idioma de todos los textos (por omisión en)
  --memory MIB        memoria para la caché de páginas y las ordenaciones
                      (por omisión 64)
  --save-backup       conservar la copia de seguridad después de la ejecución
  --convert-old-versions
                      convertir un DESTINO de formato antiguo al actual
  --summary           mostrar al final los contadores y la lista de cambios
                      y advertencias
  --hide              no mostrar el progreso
  --config ARCHIVO    leer primero la configuración de un archivo INI (una
                      sección [DBUpdate] de líneas como SaveBackup=True); las
                      opciones dadas aquí tienen prioridad
  --on-incomplete keep|discard
                      cuando la actualización no pudo completarse: conservar
                      los cambios parciales o volver a DESTINO como estaba;
                      dada, es la respuesta, también en una terminal; si no,
                      se pregunta en una terminal, y si no, se conserva
  --json              imprimir al final un documento JSON con el resultado,
                      el error y los contadores en la salida estándar
  --dry-run           trabajar sobre una copia y no tocar DESTINO; imprimir
                      el plan: cada cambio por tabla, marcados con su número
                      de filas los pasos que destruyen datos
  --check             una prueba para CI: estado 0 si DESTINO está en línea
                      con REFERENCIA, 6 si una ejecución cambiaría algo
  --strict            una ejecución que termina con advertencias sale con
                      estado 5
  --forbid-data-loss  hacer antes el plan sobre una copia; si destruye datos
                      (una tabla o campo con datos, filas, valores), parar con
                      el error 8950 antes de tocar DESTINO
  --ref-password-file ARCHIVO, --target-password-file ARCHIVO
                      leer la contraseña de una base de la primera línea de
                      ARCHIVO
  -h, --help          mostrar esta ayuda
  --version           mostrar la versión

Las contraseñas nunca se dan en la línea de órdenes. Cada una viene de su
opción de archivo, si no de DBUPDATE_REF_PASSWORD / DBUPDATE_TARGET_PASSWORD,
si no, en una terminal, de una pregunta cuando la base pide una.

Otras órdenes:
  dbupdate inspect [--json] BASE          mostrar el esquema como lo ve dbupdate
  dbupdate password [--clear] BASE        poner o quitar la contraseña de una base
Ambas leen la contraseña de una BASE protegida de DBUPDATE_PASSWORD; password
lee la nueva de DBUPDATE_NEW_PASSWORD y, en una terminal, pregunta la que falte.

Estado de salida: 0 actualizada; 1 error; 2 uso incorrecto; 3 no actualizada
del todo, cambios conservados; 4 no actualizada del todo, cambios descartados;
5 actualizada con advertencias bajo --strict; 6 --check halló algo que cambiar.
)";

// Rows are found by id, so their order is free. Marks go by number, not by place: the quarantine
// texts put {2}, the number of rows, before {1}, where they are kept. Both languages of a row use
// the same marks, so a caller passes the same arguments for either. Prompts end with a blank, for
// the answer typed behind them, and apart from the help no text ends with a line feed.
constexpr Entry kEntries[] = {
    {CliText::kHelp, kHelpSpanish, kHelpEnglish},
    {CliText::kTryHelp, "Pruebe 'dbupdate --help'.", "Try 'dbupdate --help'."},
    {CliText::kUnknownOption, "opción desconocida: {1}", "unknown option: {1}"},
    {CliText::kMissingValue, "la opción {1} necesita un valor", "option {1} needs a value"},
    {CliText::kBadValue, "valor no válido para {1}: {2}", "invalid value for {1}: {2}"},
    {CliText::kOperands, "se esperan dos bases de datos, REFERENCIA y DESTINO",
     "expected two databases, REFERENCE and TARGET"},
    {CliText::kPromptNeedsTerminal,
     "la política prompt pregunta en una terminal, y no hay ninguna; elija auto, nocreate o abort",
     "the prompt policy asks at a terminal and there is none; choose auto, nocreate or abort"},
    {CliText::kUnreadablePasswordFile, "no se puede leer el archivo de contraseña {1}",
     "cannot read the password file {1}"},
    {CliText::kPasswordPrompt, "Contraseña de {1}: ", "Password of {1}: "},
    {CliText::kQuestionChoices, "[s]í, [n]o, [c]ancelar: ", "[y]es, [n]o, [c]ancel: "},
    {CliText::kOutcomeUpdated, "{1}: actualizada.", "{1}: updated."},
    {CliText::kOutcomeKept, "{1}: no actualizada del todo; cambios conservados.",
     "{1}: not fully updated; changes kept."},
    {CliText::kOutcomeDiscarded, "{1}: no actualizada del todo; cambios descartados.",
     "{1}: not fully updated; changes discarded."},
    {CliText::kDryRun, "Prueba: se trabajó sobre una copia; {1} no cambió.",
     "Dry run: the work was done on a copy; {1} is unchanged."},
    {CliText::kNothingToChange, "{1}: ya está en línea con la referencia; nada que cambiar.",
     "{1}: already in line with the reference; nothing to change."},
    {CliText::kWouldChange, "{1}: una ejecución haría {2} cambios.",
     "{1}: a run would make {2} changes."},
    {CliText::kOutcomeWarnings,
     "{1}: actualizada, con {2} advertencias; --strict no la da por actualizada.",
     "{1}: updated, with {2} warnings; --strict does not count it as updated."},
    {CliText::kQuarantine, "Cuarentena: {2} filas guardadas en {1}",
     "Quarantine: {2} rows kept in {1}"},
    {CliText::kQuarantineWould, "Cuarentena: {2} filas se guardarían en {1}",
     "Quarantine: {2} rows would be kept in {1}"},
    {CliText::kError, "error {1}: {2}", "error {1}: {2}"},
    {CliText::kOpenAddress, "Abra {1} en su navegador.", "Open {1} in your browser."},
};

}  // namespace

// Returns a new string, so the arguments need to live only until the call returns. With "a.db" and
// "12", the pattern "{1}: a run would make {2} changes." becomes "a.db: a run would make 12
// changes." An argument whose mark the pattern lacks is ignored, and an empty one leaves nothing
// in place of its mark.
std::string Text(CliText text, Language language, std::string_view arg1, std::string_view arg2) {
  // Stays empty when no row has the id; the copying loop then does nothing and the caller gets an
  // empty string.
  std::string_view pattern;
  // Goes through the whole table without stopping at a match, so if an id stood in two rows the
  // later one would win.
  for (const Entry& entry : kEntries) {
    // A language other than Spanish gets the English text.
    if (entry.id == text) pattern = language == Language::kSpanish ? entry.spanish : entry.english;
  }
  // One pass, so that an argument holding a mark stays as it is.
  std::string result;
  // Counts bytes, not characters. Copying byte by byte keeps accented letters whole, because no
  // byte of a multi-byte UTF-8 character equals '{'.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::string_view rest = pattern.substr(i);
    // starts_with is false when fewer than three characters are left, so a cut-off "{1" at the
    // end, like a "{3}" anywhere, is copied as ordinary text, and rest[1] is read only when it
    // exists.
    if (rest.starts_with("{1}") || rest.starts_with("{2}")) {
      // rest[1] is the digit, and only 1 and 2 get this far, so anything but '1' means the second
      // argument.
      result += rest[1] == '1' ? arg1 : arg2;
      // Two here and one from the loop step over the three characters of the mark: in "{1}:
      // updated." i goes from 0 to 2 and then to 3, the colon.
      i += 2;
    } else {
      result += pattern[i];
    }
  }
  return result;
}

}  // namespace dbupdate::cli
