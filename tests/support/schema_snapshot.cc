/*
 * Turns a database file into lines of text, so that two files can be compared by comparing lists
 * of strings. SchemaSnapshot walks the tables and relations through the engine's object model, and
 * the line builders above it put each object's properties into a fixed layout. The sorted result
 * is what SnapshotDifference relies on. FileContent adds the rows, which it reads by SQL through
 * QueryFile and not through the object model.
 */
#include "tests/support/schema_snapshot.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string_view>

#include "dao/model/objects.h"
#include "dao/sqlite/database.h"
#include "dao/storage/connection.h"
#include "tests/support/engine_fixture.h"

namespace dbupdate::testing {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Text is quoted so that the text "5" and the number 5 give different lines. Doubles come out with
// six decimals, 0.5 as 0.500000, and a value of none of the tested kinds is shown as blob, without
// its content.
std::string TextOf(const dao::Value& value) {
  if (value.IsNull()) return "null";
  if (value.IsInt()) return std::to_string(value.AsInt());
  if (value.IsDouble()) return std::to_string(value.AsDouble());
  if (value.IsText()) return Quoted(value.AsText());
  return "blob";
}

// The position is part of the line because the snapshot is sorted later: a field that moved from 1
// to 2 shows as a difference though its other properties are the same.
std::string FieldLine(const std::string& table, int position, dao::Field& field) {
  return "table " + Quoted(table) + " field " + std::to_string(position) + " " +
         Quoted(field.Name()) + " type=" + std::to_string(field.Type()) +
         " size=" + std::to_string(field.Size()) +
         " attributes=" + std::to_string(field.Attributes()) +
         " required=" + std::to_string(field.Required()) +
         " rule=" + Quoted(field.ValidationRule()) + " text=" + Quoted(field.ValidationText());
}

// A default of its own line, for a field that has one.
std::string DefaultLine(const std::string& table, dao::Field& field) {
  return "table " + Quoted(table) + " field " + Quoted(field.Name()) +
         " default=" + TextOf(field.DefaultValue());
}

// The lines of from that to lacks.
std::vector<std::string> OnlyIn(const std::vector<std::string>& from,
                                const std::vector<std::string>& to) {
  std::vector<std::string> only;
  // std::set_difference needs both lists sorted in the same order. It counts duplicates: a line
  // held twice in from and once in to is returned once.
  std::set_difference(from.begin(), from.end(), to.begin(), to.end(), std::back_inserter(only));
  return only;
}

std::string IndexLine(const std::string& table, dao::Index& index) {
  std::string line = "table " + Quoted(table) + " index " + Quoted(index.Name()) +
                     " primary=" + std::to_string(index.Primary()) +
                     " unique=" + std::to_string(index.Unique()) +
                     " required=" + std::to_string(index.Required()) +
                     " ignorenulls=" + std::to_string(index.IgnoreNulls()) +
                     " foreign=" + std::to_string(index.Foreign()) + " fields=";
  std::vector<std::string> fields;
  for (const auto& field : index.Fields().Members()) {
    fields.push_back(Quoted(field->Name()) +
                     (field->Attributes() & dao::dbDescending ? " DESC," : ","));
  }
  // Sorting drops the order of the fields within the index, while the direction stays with its
  // field: B descending followed by A gives "A","B" DESC, at the end of the line.
  std::sort(fields.begin(), fields.end());
  for (const std::string& field : fields) line += field;
  return line;
}

std::string RelationLine(dao::Relation& relation) {
  std::string line = "relation " + Quoted(relation.Name()) + " table=" + Quoted(relation.Table()) +
                     " foreign=" + Quoted(relation.ForeignTable()) +
                     " attributes=" + std::to_string(relation.Attributes()) + " fields=";
  // The pairs keep the order of the relation, unlike the fields of an index, so the same pairs in
  // another order count as a difference.
  for (const auto& field : relation.Fields().Members()) {
    line += Quoted(field->Name()) + ">" + Quoted(field->ForeignName()) + ",";
  }
  return line;
}

}  // namespace

std::vector<std::string> SchemaSnapshot(const std::string& path) {
  auto database =
      dao::SqliteDatabase::Attach(dao::Connection::Open(path, dao::OpenMode::kReadWrite));
  std::vector<std::string> lines;
  for (const auto& table : database->TableDefs().Members()) {
    // System tables are skipped with their fields and indexes, so only user tables reach the
    // snapshot.
    if (table->Attributes() & dao::dbSystemObject) continue;
    const std::string name = table->Name();
    lines.push_back("table " + Quoted(name));
    int position = 0;
    for (const auto& field : table->Fields().Members()) {
      lines.push_back(FieldLine(name, position++, *field));
      // A null default adds no line, so a default present in only one file shows as one extra
      // line, and the field's own line still matches.
      if (!field->DefaultValue().IsNull()) lines.push_back(DefaultLine(name, *field));
    }
    for (const auto& index : table->Indexes().Members()) lines.push_back(IndexLine(name, *index));
  }
  for (const auto& relation : database->Relations().Members()) {
    lines.push_back(RelationLine(*relation));
  }
  database->Close();
  // Puts the lines in the order OnlyIn needs, and makes the order in which the engine lists
  // tables, indexes and relations irrelevant.
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string SnapshotDifference(const std::vector<std::string>& expected,
                               const std::vector<std::string>& actual) {
  std::string difference;
  // An object that differs in one property appears twice, since whole lines are compared: a size
  // of 50 against 80 gives a "-" line with size=50 and a "+" line with size=80.
  for (const std::string& line : OnlyIn(expected, actual)) difference += "- " + line + "\n";
  for (const std::string& line : OnlyIn(actual, expected)) difference += "+ " + line + "\n";
  return difference;
}

std::vector<std::string> FileContent(const std::string& path) {
  std::vector<std::string> content = SchemaSnapshot(path);
  for (const std::string& table :
       QueryFile(path,
                 "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'MSys%' "
                 "AND name NOT LIKE 'sqlite%' ORDER BY name")) {
    auto rows = QueryFile(path, "SELECT * FROM " + dao::QuoteIdentifier(table));
    // A SELECT without ORDER BY promises no row order, so the rows are sorted within their table;
    // the tables follow one another by name after the schema lines.
    std::sort(rows.begin(), rows.end());
    for (auto& row : rows) content.push_back(table + ": " + row);
  }
  return content;
}

}  // namespace dbupdate::testing
