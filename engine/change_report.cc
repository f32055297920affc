/*
 * Turns a field, an index, a relation or a table of the object model into one line of text for the
 * change list, and fills the entry that names a change. A line grows from left to right: the names
 * or the type first, then a word for each attribute that is set. A table's line is built from its
 * fields' lines, so a change to how a field reads shows in both. Nothing is kept between calls.
 */
#include "engine/change_report.h"

#include "dbupdate/error.h"
#include "engine/names.h"

namespace dbupdate::engine {
namespace {

std::string Text(const dao::Value& value) {
  if (value.IsText()) return value.AsText();  // the default's expression as written
  if (value.IsInt()) return std::to_string(value.AsInt());
  // std::to_string writes six decimals, so 2.5 shows as 2.500000.
  if (value.IsDouble()) return std::to_string(value.AsDouble());
  // Whatever is neither text, integer nor double ends here; FieldDeclaration has already left out
  // the nulls.
  return "NULL";
}

// A type number the model does not know shows as itself.
std::string DeclaredTypeOf(dao::Field& field) {
  try {
    return field.DeclaredType();
  } catch (const Error&) {
    return "type " + std::to_string(field.Type());
  }
}

}  // namespace

std::string FieldDeclaration(dao::Field& field) {
  std::string text = DeclaredTypeOf(field);
  if (field.Attributes() & dao::dbAutoIncrField) text += " AUTOINCREMENT";
  if (field.Required()) text += " NOT NULL";
  // A null value means that the field has no default; a default of 0 is still shown, as DEFAULT 0.
  if (const dao::Value value = field.DefaultValue(); !value.IsNull()) {
    text += " DEFAULT " + Text(value);
  }
  if (!field.ValidationRule().empty()) text += " CHECK (" + field.ValidationRule() + ")";
  return text;
}

// An index deleted while its field is rebuilt holds the field under its
// leftover name; the list names it as the file did.
std::string FieldNameAsStored(std::string name) {
  // A name without the suffix passes through unchanged.
  if (name.ends_with(kIndexedLeftoverSuffix))
    name.resize(name.size() - kIndexedLeftoverSuffix.size());
  return name;
}

std::string IndexDeclaration(dao::Index& index) {
  std::string text = "(";
  bool first = true;
  for (const auto& field : index.Fields().Members()) {
    text += (first ? "" : ", ") + FieldNameAsStored(field->Name());
    if (field->Attributes() & dao::dbDescending) text += " DESC";
    first = false;
  }
  text += ")";
  if (index.Primary()) text += " PRIMARY";
  if (index.Unique()) text += " UNIQUE";
  if (index.Required()) text += " REQUIRED";
  if (index.IgnoreNulls()) text += " IGNORE NULLS";
  return text;
}

std::string RelationDeclaration(dao::Relation& relation) {
  std::string primary;
  std::string foreign;
  for (const auto& field : relation.Fields().Members()) {
    // Each pass adds one name to both lists, so the nth name on the left belongs to the nth on the
    // right.
    primary += (primary.empty() ? "" : ", ") + field->Name();
    foreign += (foreign.empty() ? "" : ", ") + field->ForeignName();
  }
  std::string text =
      relation.Table() + " (" + primary + ") -> " + relation.ForeignTable() + " (" + foreign + ")";
  const int32_t attributes = relation.Attributes();
  if (attributes & dao::dbRelationUnique) text += " ONE-TO-ONE";
  if (attributes & dao::dbRelationDontEnforce) text += " NOT ENFORCED";
  if (attributes & dao::dbRelationUpdateCascade) text += " ON UPDATE CASCADE";
  if (attributes & dao::dbRelationDeleteCascade) text += " ON DELETE CASCADE";
  return text;
}

std::string TableDeclaration(dao::TableDef& table) {
  std::string text;
  for (const auto& field : table.Fields().Members()) {
    text += (text.empty() ? "" : ", ") + field->Name() + " " + FieldDeclaration(*field);
  }
  return "(" + text + ")";
}

// Sets only the five values given; the old and new declarations stay as Change makes them.
Change MakeChange(ChangeAction action, ChangeObject object, std::string table, std::string name,
                  std::optional<int64_t> count) {
  Change change;
  change.action = action;
  change.object = object;
  change.table = std::move(table);
  change.name = std::move(name);
  change.count = count;
  return change;
}

}  // namespace dbupdate::engine
