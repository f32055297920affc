/*
 * Turns the changes and warnings of a run into text for people, in Spanish or English, and into
 * JSON arrays for programs. For the text, each change becomes one line; the lines are collected
 * per table while the destroying steps are counted, and the heading is put in front once that
 * total is known. The JSON arrays and the list of destroying steps use the untranslated names of
 * actions and objects, so they read the same in both languages. The functions share no state and
 * can be called in any order.
 */
#include "cli/change_list.h"

#include <map>
#include <string_view>

#include "common/json.h"

namespace dbupdate::cli {
namespace {

// The views point at string literals, which live as long as the program, so a pair can be returned
// by value without owning anything.
struct Words {
  std::string_view spanish;
  std::string_view english;
};

// A language other than Spanish gets the English word.
std::string_view In(const Words& words, Language language) {
  return language == Language::kSpanish ? words.spanish : words.english;
}

// There is no default label, so compilers can warn when an action is added without words. Such an
// action would reach the empty pair at the end and leave a gap in the line.
Words ActionWords(ChangeAction action) {
  switch (action) {
    case ChangeAction::kAdded:
      return {"añadido", "added"};
    case ChangeAction::kDeleted:
      return {"borrado", "deleted"};
    case ChangeAction::kRebuilt:
      return {"rehecho", "rebuilt"};
    case ChangeAction::kRenamed:
      return {"renombrado", "renamed"};
    case ChangeAction::kChanged:
      return {"cambiado", "changed"};
    case ChangeAction::kNulled:
      return {"anulados", "nulled"};
    case ChangeAction::kCut:
      return {"recortados", "cut"};
    case ChangeAction::kNotCreated:
      return {"no creado", "not created"};
    case ChangeAction::kNotSet:
      return {"no aplicado", "not set"};
    case ChangeAction::kNotSynchronised:
      return {"no sincronizado", "not synchronised"};
    case ChangeAction::kDiffers:
      return {"difiere", "differs"};
  }
  return {};
}

Words ObjectWords(ChangeObject object) {
  switch (object) {
    case ChangeObject::kTable:
      return {"tabla", "table"};
    case ChangeObject::kField:
      return {"campo", "field"};
    case ChangeObject::kIndex:
      return {"índice", "index"};
    case ChangeObject::kRelation:
      return {"relación", "relation"};
    case ChangeObject::kView:
      return {"vista", "view"};
    case ChangeObject::kTrigger:
      return {"desencadenador", "trigger"};
    case ChangeObject::kRecords:
      return {"registros", "records"};
    case ChangeObject::kValues:
      return {"valores", "values"};
    case ChangeObject::kVirtualTable:
      return {"tabla virtual", "virtual table"};
  }
  return {};
}

// Builds one indented line. A deleted field with the old declaration TEXT and one value gives "
// deleted field Fax: TEXT  [DESTROYS DATA: 1]".
std::string Line(const Change& change, Language language) {
  std::string line = "  " + std::string(In(ActionWords(change.action), language)) + " " +
                     std::string(In(ObjectWords(change.object), language));
  // For records the name is not what was deleted but the key or relation they were deleted for, as
  // in "deleted records for PrimaryKey".
  if (change.object == ChangeObject::kRecords) {
    line += language == Language::kSpanish ? " por " : " for ";
  } else {
    line += " ";
  }
  line += change.name;
  const bool both = !change.old_declaration.empty() && !change.new_declaration.empty();
  if (both) {
    line += ": " + change.old_declaration + " -> " + change.new_declaration;
  } else if (!change.old_declaration.empty() || !change.new_declaration.empty()) {
    // One of the two is empty here, so joining them gives the other without asking which it is.
    line += ": " + change.old_declaration + change.new_declaration;
  }
  // The count is shown once: in round brackets here, or inside the mark below when the step
  // destroys data.
  if (change.count && !change.DestroysData()) line += " (" + std::to_string(*change.count) + ")";
  if (change.DestroysData()) {
    line += language == Language::kSpanish ? "  [DESTRUYE DATOS: " : "  [DESTROYS DATA: ";
    // Relies on a destroying change having a count, as the optional is read without a test.
    // DestroyingSteps relies on the same.
    line += std::to_string(*change.count) + "]";
  }
  return line + "\n";
}

std::string Heading(std::size_t changes, std::size_t destroying, bool plan, Language language) {
  const bool spanish = language == Language::kSpanish;
  std::string text = plan ? "Plan: " : (spanish ? "Cambios: " : "Changes: ");
  text += std::to_string(changes) + (spanish ? " cambios" : " changes");
  // With nothing destroyed the second part is left out, so a target already in line gives just
  // "Plan: 0 changes".
  if (destroying > 0) {
    text += ", " + std::to_string(destroying) + (spanish ? " destruyen datos" : " destroy data");
  }
  return text + "\n";
}

// A missing count becomes the bare JSON word null, which keeps "not counted" apart from a count of
// 0.
std::string Optional(const std::optional<int64_t>& count) {
  return count ? std::to_string(*count) : "null";
}

// The object is left open on purpose of its callers: each adds its own fields and must then append
// the closing brace.
std::string Common(ChangeAction action, ChangeObject object, const std::string& table,
                   const std::string& name, const std::optional<int64_t>& count) {
  return "{\"action\": " + JsonString(ActionName(action)) +
         ", \"object\": " + JsonString(ObjectName(object)) + ", \"table\": " + JsonString(table) +
         ", \"name\": " + JsonString(name) + ", \"count\": " + Optional(count);
}

}  // namespace

std::string ChangeListText(const std::vector<Change>& changes, const std::vector<Warning>& warnings,
                           bool plan, Language language) {
  std::size_t destroying = 0;
  // Tables in the order the run first touched them.
  std::vector<std::string> order;
  // The map is sorted by name and serves only for lookup; the output follows the order vector.
  std::map<std::string, std::string> lines;
  for (const Change& change : changes) {
    if (change.DestroysData()) ++destroying;
    // Must come before the next line, because operator[] creates the entry. The other way round,
    // no table would be put in the order.
    if (!lines.count(change.table)) order.push_back(change.table);
    lines[change.table] += Line(change, language);
  }
  std::string text = Heading(changes.size(), destroying, plan, language);
  const std::string_view table_word = language == Language::kSpanish ? "Tabla " : "Table ";
  for (const std::string& table : order)
    text += std::string(table_word) + table + "\n" + lines[table];
  if (!warnings.empty()) {
    text += language == Language::kSpanish ? "Advertencias:\n" : "Warnings:\n";
    for (const Warning& warning : warnings) text += "  " + warning.text + "\n";
  }
  return text;
}

// Each step starts with a line break, so the result can be appended straight to a message: "\n
// table Customers: deleted field Fax (1)".
std::string DestroyingSteps(const std::vector<Change>& changes) {
  std::string text;
  for (const Change& change : changes) {
    if (!change.DestroysData()) continue;
    text += "\n  " + std::string(ObjectName(ChangeObject::kTable)) + " " + change.table + ": " +
            std::string(ActionName(change.action)) + " " + std::string(ObjectName(change.object)) +
            " " + change.name + " (" + std::to_string(*change.count) + ")";
  }
  return text;
}

std::string ChangesJson(const std::vector<Change>& changes) {
  std::string json = "[";
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& change = changes[i];
    // The separator goes in front of each element but the first, so there is no trailing comma,
    // which JSON does not allow.
    json += std::string(i == 0 ? "" : ",\n  ") +
            Common(change.action, change.object, change.table, change.name, change.count) +
            ", \"oldDeclaration\": " + JsonString(change.old_declaration) +
            ", \"newDeclaration\": " + JsonString(change.new_declaration) +
            ", \"destroysData\": " + (change.DestroysData() ? "true" : "false") + "}";
  }
  return json + "]";
}

std::string WarningsJson(const std::vector<Warning>& warnings) {
  std::string json = "[";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    const Warning& warning = warnings[i];
    json += std::string(i == 0 ? "" : ",\n  ") +
            Common(warning.action, warning.object, warning.table, warning.name, warning.count) +
            ", \"text\": " + JsonString(warning.text) + "}";
  }
  return json + "]";
}

}  // namespace dbupdate::cli
