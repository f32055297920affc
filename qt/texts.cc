/*
 * Finds a front-end text by its id in a constant table that holds both languages side by side. The
 * language is asked of the message catalogue at each call and nothing is cached, so a change of
 * language reaches the next lookup, while a QString handed out earlier keeps its old wording.
 * Placeholders come back unfilled, for the caller to replace.
 */
#include "qt/texts.h"

#include "messages/catalogue.h"

namespace dbupdate::qt {
namespace {

// Holds plain pointers to literals, which lets the whole table be constexpr and ready before any
// code runs.
struct Entry {
  QtText id;
  const char* spanish;
  const char* english;
};

// Rows are matched by id, so their order is free, but nothing at compile time checks that a new
// enumerator has a row. An ampersand marks the letter that works as the shortcut, chosen per
// language: T in "Ac&tualizar", D in "Up&date". Both wordings of a row must carry the same
// placeholders, as callers fill them without knowing the language. In the database filter, the
// patterns in parentheses are read by the file dialog and must stay the same in both.
constexpr Entry kTexts[] = {
    {QtText::kOk, "Aceptar", "OK"},
    {QtText::kYes, "&Sí", "&Yes"},
    {QtText::kNo, "&No", "&No"},
    {QtText::kCancel, "Cancelar", "Cancel"},
    {QtText::kAbort, "&Anular", "&Abort"},
    {QtText::kRetry, "&Reintentar", "&Retry"},
    {QtText::kIgnore, "&Omitir", "&Ignore"},
    {QtText::kWindowTitle, "Actualizar una base de datos", "Update a database"},
    {QtText::kReference, "Base de datos de &referencia (DBRef):", "&Reference database (DBRef):"},
    {QtText::kTarget,
     "Base de datos a &actualizar (DBToUpdate):", "Database to &update (DBToUpdate):"},
    {QtText::kBrowse, "...", "..."},
    {QtText::kChooseReference, "Elegir la base de datos de referencia",
     "Choose the reference database"},
    {QtText::kChooseTarget, "Elegir la base de datos a actualizar",
     "Choose the database to update"},
    {QtText::kDatabaseFilter, "Bases de datos SQLite (*.db *.sqlite *.sqlite3 *.db3)",
     "SQLite databases (*.db *.sqlite *.sqlite3 *.db3)"},
    {QtText::kPolicy, "Registros que impiden una clave o relación &nueva:",
     "Records that block a &new key or relation:"},
    {QtText::kPolicyAuto, "Borrarlos", "Delete them"},
    {QtText::kPolicyNoCreate, "No crear la clave o la relación", "Leave the key or relation out"},
    {QtText::kPolicyAbort, "Detener la actualización", "Stop the update"},
    {QtText::kPolicyPrompt, "Preguntar", "Ask"},
    {QtText::kLanguage, "&Idioma:", "&Language:"},
    {QtText::kSpanish, "Español", "Spanish"},
    {QtText::kEnglish, "Inglés", "English"},
    {QtText::kAutoShowSummary, "&Mostrar el resumen al terminar", "Show the &summary at the end"},
    {QtText::kRunHide, "&Ocultar la ventana de progreso", "&Hide the progress window"},
    {QtText::kSaveBackup, "&Guardar la copia de seguridad (.bak)", "&Keep the backup copy (.bak)"},
    {QtText::kConvertOldVersions, "&Convertir formatos antiguos", "&Convert old file formats"},
    {QtText::kUpdate, "Ac&tualizar", "Up&date"},
    {QtText::kOutcomeUpdated, "Estructura actualizada.", "Structure updated."},
    {QtText::kOutcomeKept, "Actualización incompleta: se mantuvieron los cambios.",
     "Update incomplete: the changes were kept."},
    {QtText::kOutcomeDiscarded, "Actualización incompleta: se descartaron los cambios.",
     "Update incomplete: the changes were discarded."},
    {QtText::kOutcomeError, "Error %1: %2", "Error %1: %2"},
    {QtText::kElapsed, "Tiempo: %1", "Time: %1"},
    {QtText::kProperties, "Propiedades de DBUpdate", "DBUpdate properties"},
    {QtText::kApply, "A&plicar", "&Apply"},
    {QtText::kPropertiesMenu, "&Propiedades...", "&Properties..."},
    {QtText::kAboutMenu, "&Acerca de...", "&About..."},
    {QtText::kPasswordsAtRunTime,
     "Un formulario guardaría la contraseña en claro: el programa la da al ejecutarse.",
     "A form would keep the password in clear: the program sets it at run time."},
};

}  // namespace

QString Text(QtText text) {
  // English serves for every base other than the Spanish one.
  const bool spanish = LanguageBase() == kSpanishBase;
  for (const Entry& entry : kTexts) {
    // The literals hold accented letters as UTF-8 bytes, so they must be decoded as such: kYes
    // gives "&Sí" in Spanish.
    if (entry.id == text) return QString::fromUtf8(spanish ? entry.spanish : entry.english);
  }
  // Reached only by an id without a row; the caller then shows an empty text.
  return {};
}

}  // namespace dbupdate::qt
