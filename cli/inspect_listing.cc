// The readable listing of `inspect`: one block per table, view, trigger,
// virtual table and relation, every line kept within 80 columns where its
// words allow (a single name or word longer than that stands on its own).
#include <sstream>
#include <string>
#include <vector>

#include "cli/inspect_schema.h"

namespace dbupdate::cli {
namespace {

// Compared with std::string::size, so it counts bytes: a letter that takes two bytes in UTF-8 uses
// two of the 80.
constexpr std::size_t kWidth = 80;

// The head, then the items separated by ", ", broken before an item that
// would pass the width; continuation lines start with indent blanks.
void WriteWrapped(const std::string& head, const std::vector<std::string>& items,
                  std::size_t indent, std::ostream& out) {
  std::string line = head;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The comma is joined to the item before measuring, so it counts towards the width and cannot
    // be pushed onto the next line. The last item has none.
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : "");
    // The 1 is the blank put before the item. With 70 characters on the line, a piece of 9 makes
    // exactly 80 and stays, while a piece of 10 makes 81 and moves down. The first test holds back
    // the break while the line is no longer than the indent, so a very short head is not left
    // alone.
    if (line.size() > indent && line.size() + 1 + piece.size() > kWidth) {
      out << line << "\n";
      line = std::string(indent, ' ') + piece;
    } else {
      // The emptiness test must come first, since back() on an empty string is undefined.
      line += (line.empty() || line.back() == ' ' ? "" : " ") + piece;
    }
  }
  // The loop leaves its last line unwritten, so it goes out here. With no items this prints the
  // head alone, unbroken.
  out << line << "\n";
}

// A statement's text, its own lines kept, each broken at blanks to the width.
void WriteStatement(const std::string& sql, std::ostream& out) {
  std::istringstream lines(sql);
  std::string text;
  while (std::getline(lines, text)) {
    std::vector<std::string> words;
    // Reading word by word drops the line's own indentation and shrinks runs of blanks to one,
    // inside quoted text too. A line without words still prints, as the four blanks of the prefix.
    std::istringstream split(text);
    for (std::string word; split >> word;) words.push_back(word);
    std::string line = "    ";
    for (const auto& word : words) {
      // 4 is the length of the starting prefix, so a first word that is too long stays on that
      // line instead of leaving an empty one above it.
      if (line.size() > 4 && line.size() + 1 + word.size() > kWidth) {
        out << line << "\n";
        // Continuation lines go two blanks deeper to set them apart from the statement's own
        // lines. The word is added straight after, so this prefix is never tested alone.
        line = "      ";
      }
      line += (line.back() == ' ' ? "" : " ") + word;
    }
    out << line << "\n";
  }
}

void WriteField(dao::Field& f, std::ostream& out) {
  const std::string declared = f.DeclaredType().empty() ? "(no type)" : f.DeclaredType();
  // Type, size and attributes are listed for every field; what follows is added only when it is
  // set, so a plain field stays short.
  std::vector<std::string> items = {"type " + std::to_string(f.Type()) + " " + TypeName(f.Type()),
                                    "size " + std::to_string(f.Size()),
                                    "attributes " + std::to_string(f.Attributes())};
  if (f.Required()) items.push_back("required");
  if (f.AllowZeroLength()) items.push_back("zero-length allowed");
  if (!f.Collate().empty()) items.push_back("collate " + f.Collate());
  if (!f.DefaultValue().IsNull()) items.push_back("default " + f.DefaultValue().AsText());
  if (!f.ValidationRule().empty()) items.push_back("rule " + f.ValidationRule());
  if (!f.ValidationText().empty()) items.push_back("text \"" + f.ValidationText() + "\"");
  // The head carries position, name and declared type: a field Price declared INTEGER at position
  // 3 begins "  3. Price  INTEGER:".
  WriteWrapped("  " + std::to_string(f.OrdinalPosition()) + ". " + f.Name() + "  " + declared + ":",
               items, 6, out);
}

void WriteGenerated(const GeneratedField& g, std::ostream& out) {
  std::vector<std::string> items;
  if (!g.declared_type.empty()) items.push_back(g.declared_type);
  if (!g.collate.empty()) items.push_back("collate " + g.collate);
  items.push_back(std::string(g.stored ? "stored" : "virtual") + " as (" + g.expression + ")");
  // Generated columns are listed after the ordinary fields, so this item tells where the column
  // really stands in the table.
  items.push_back(g.after.empty() ? "first" : "after " + g.after);
  WriteWrapped("  generated " + g.name + ":", items, 6, out);
}

void WriteIndex(dao::Index& index, std::ostream& out) {
  std::vector<std::string> terms;
  for (auto& f : index.Fields().Members()) {
    std::string term = f->Name();
    if (!f->Collate().empty()) term += " collate " + f->Collate();
    if (f->Attributes() & dao::dbDescending) term += " desc";
    terms.push_back(term);
  }
  std::vector<std::string> items;
  // The fields are joined into a single item, so WriteWrapped cannot break inside the parentheses.
  // Fields a and b, the second descending, give "(a, b desc)".
  std::string columns = "(";
  for (std::size_t i = 0; i < terms.size(); ++i) columns += (i ? ", " : "") + terms[i];
  items.push_back(columns + ")");
  if (index.Primary()) items.push_back("primary");
  if (index.Unique()) items.push_back("unique");
  if (index.Required()) items.push_back("required");
  if (index.IgnoreNulls()) items.push_back("ignore-nulls");
  if (index.Foreign()) items.push_back("foreign");
  if (!index.Where().empty()) items.push_back("where " + index.Where());
  WriteWrapped("  index " + index.Name(), items, 6, out);
}

void WriteTable(dao::TableDef& table, std::ostream& out) {
  const dao::TableDeclaration declaration = table.Declaration();
  std::vector<std::string> options;
  if (table.Attributes() & dao::dbSystemObject) options.push_back("system");
  if (table.Attributes() & dao::dbHiddenObject) options.push_back("hidden");
  if (declaration.strict) options.push_back("STRICT");
  if (declaration.without_rowid) options.push_back("WITHOUT ROWID");
  if (declaration.autoincrement) options.push_back("AUTOINCREMENT");
  out << "\n";
  // The colon appears only when options follow it: a table without any is headed by its bare name.
  WriteWrapped("Table " + table.Name() + (options.empty() ? "" : ":"), options, 4, out);
  for (auto& f : table.Fields().Members()) WriteField(*f, out);
  for (const auto& g : GeneratedFields(declaration)) WriteGenerated(g, out);
  // With an empty item list the check is all head, so it stays on one line however long it is.
  for (const auto& check : declaration.checks) WriteWrapped("  " + check, {}, 4, out);
  for (auto& index : table.Indexes().Members()) WriteIndex(*index, out);
}

void WriteStatements(const char* kind, const std::vector<dao::StoredStatement>& statements,
                     std::ostream& out) {
  for (const auto& s : statements) {
    std::string head = std::string(kind) + " " + s.name;
    if (s.type == "trigger") head += " on " + s.table;
    if (s.type == "virtual") head += " using " + ModuleOf(s);
    // The blank line goes before each block, which parts it from whatever was printed last. The
    // head is written directly and is not wrapped.
    out << "\n" << head << "\n";
    WriteStatement(s.sql, out);
  }
}

}  // namespace

void WriteInspectListing(const InspectedSchema& schema, std::ostream& out) {
  out << "Version " << schema.version << ", user_version " << schema.user_version
      << ", application_id " << schema.application_id << "\n";
  for (const auto& table : schema.tables) WriteTable(*table, out);
  // Virtual tables come right after the ordinary ones and relations close the listing, whereas the
  // JSON document puts relations before views.
  WriteStatements("Virtual table", schema.virtual_tables, out);
  WriteStatements("View", schema.views, out);
  WriteStatements("Trigger", schema.triggers, out);
  for (const auto& relation : schema.relations) {
    out << "\n";
    WriteWrapped("Relation " + relation->Name() + ":",
                 {relation->Table() + " -> " + relation->ForeignTable(),
                  "attributes " + std::to_string(relation->Attributes())},
                 4, out);
    // Each pair of fields gets its own line, so a relation over two fields prints two of them
    // below the head.
    for (auto& f : relation->Fields().Members()) {
      out << "  " << f->Name() << " = " << f->ForeignName() << "\n";
    }
  }
}

}  // namespace dbupdate::cli
