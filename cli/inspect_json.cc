// The JSON document of `inspect`, key by key as the README describes it.
#include <string>
#include <utility>

#include "cli/inspect_schema.h"
#include "common/json.h"

namespace dbupdate::cli {
namespace {

// A stream prints a bool as 1 or 0 by default, so the JSON words are chosen here.
const char* Bool(bool value) { return value ? "true" : "false"; }

// A null default becomes the bare word null, and every other default goes out as a quoted string,
// even when it is a number: a default whose text is 5 is written "5". That keeps a missing default
// apart from one whose text is null, which is written in quotes.
std::string DefaultJson(const dao::Value& value) {
  return value.IsNull() ? "null" : JsonString(value.AsText());
}

// Items separated by ", " as they are written.
class List {
 public:
  // Keeps a reference, so the stream must outlive the list. The object serves a single array,
  // since first_ is never set again once it is spent.
  explicit List(std::ostream& out) : out_(out) {}
  // Writes the separator due before the next item and returns the stream for the item itself.
  // std::exchange hands back the old first_ and clears it, so three calls write nothing, then ",
  // ", then ", ". An empty array never calls this, and nothing lands between its brackets.
  std::ostream& Next() { return out_ << (std::exchange(first_, false) ? "" : ", "); }

 private:
  std::ostream& out_;
  bool first_ = true;
};

// Writes one whole object and no separator; the caller's Next() has already put that on the
// stream. Text passes through JsonString, which adds the quotes, while numbers and Bool results
// are written bare.
void WriteField(dao::Field& f, std::ostream& out) {
  out << "{\"name\": " << JsonString(f.Name()) << ", \"type\": " << f.Type()
      << ", \"typeName\": " << JsonString(TypeName(f.Type()))
      << ", \"declaredType\": " << JsonString(f.DeclaredType()) << ", \"size\": " << f.Size()
      << ", \"attributes\": " << f.Attributes() << ", \"required\": " << Bool(f.Required())
      << ", \"allowZeroLength\": " << Bool(f.AllowZeroLength())
      << ", \"defaultValue\": " << DefaultJson(f.DefaultValue())
      << ", \"validationRule\": " << JsonString(f.ValidationRule())
      << ", \"validationText\": " << JsonString(f.ValidationText())
      << ", \"collate\": " << JsonString(f.Collate())
      << ", \"ordinalPosition\": " << f.OrdinalPosition() << "}";
}

// The storage words are fixed, so they carry their quotes in the literal instead of going through
// JsonString.
void WriteGenerated(const GeneratedField& g, std::ostream& out) {
  out << "{\"name\": " << JsonString(g.name)
      << ", \"declaredType\": " << JsonString(g.declared_type)
      << ", \"collate\": " << JsonString(g.collate)
      << ", \"expression\": " << JsonString(g.expression)
      << ", \"storage\": " << (g.stored ? "\"STORED\"" : "\"VIRTUAL\"")
      << ", \"after\": " << JsonString(g.after) << "}";
}

// The table is needed besides the index because IsExpression looks each index field up among the
// table's own fields.
void WriteIndex(dao::TableDef& table, dao::Index& index, std::ostream& out) {
  out << "{\"name\": " << JsonString(index.Name()) << ", \"primary\": " << Bool(index.Primary())
      << ", \"unique\": " << Bool(index.Unique()) << ", \"required\": " << Bool(index.Required())
      << ", \"ignoreNulls\": " << Bool(index.IgnoreNulls())
      << ", \"foreign\": " << Bool(index.Foreign()) << ", \"where\": " << JsonString(index.Where())
      << ", \"fields\": [";
  List fields(out);
  for (auto& f : index.Fields().Members()) {
    // The descending bit is decoded for the reader, and the full attributes number follows, so the
    // other bits are not lost.
    fields.Next() << "{\"name\": " << JsonString(f->Name())
                  << ", \"expression\": " << Bool(IsExpression(table, *f))
                  << ", \"descending\": " << Bool(f->Attributes() & dao::dbDescending)
                  << ", \"collate\": " << JsonString(f->Collate())
                  << ", \"attributes\": " << f->Attributes() << "}";
  }
  out << "]}";
}

void WriteTable(dao::TableDef& table, std::ostream& out) {
  // Read once and held in a local, because the option flags, the checks and the generated columns
  // below are all taken from it.
  const dao::TableDeclaration declaration = table.Declaration();
  out << "{\"name\": " << JsonString(table.Name()) << ", \"attributes\": " << table.Attributes()
      << ", \"strict\": " << Bool(declaration.strict)
      << ", \"withoutRowid\": " << Bool(declaration.without_rowid)
      << ", \"autoincrement\": " << Bool(declaration.autoincrement) << ", \"checks\": [";
  List checks(out);
  for (const auto& check : declaration.checks) checks.Next() << JsonString(check);
  out << "], \"fields\": [";
  List fields(out);
  // Next() is evaluated as an argument, before the body of WriteField runs, so the comma always
  // comes ahead of the object's opening brace. The generated fields and indexes below rely on the
  // same order.
  for (auto& f : table.Fields().Members()) WriteField(*f, fields.Next());
  out << "], \"generatedFields\": [";
  List generated(out);
  for (const auto& g : GeneratedFields(declaration)) WriteGenerated(g, generated.Next());
  out << "], \"indexes\": [";
  List indexes(out);
  for (auto& index : table.Indexes().Members()) WriteIndex(table, *index, indexes.Next());
  out << "]}";
}

void WriteRelation(dao::Relation& relation, std::ostream& out) {
  out << "{\"name\": " << JsonString(relation.Name())
      << ", \"table\": " << JsonString(relation.Table())
      << ", \"foreignTable\": " << JsonString(relation.ForeignTable())
      << ", \"attributes\": " << relation.Attributes() << ", \"fields\": [";
  List fields(out);
  for (auto& f : relation.Fields().Members()) {
    fields.Next() << "{\"name\": " << JsonString(f->Name())
                  << ", \"foreignName\": " << JsonString(f->ForeignName()) << "}";
  }
  out << "]}";
}

// Starts with a comma, so it must follow an earlier key of the same object. The key is written
// without escaping and has to be a plain literal, as the callers pass.
void WriteStatements(const char* key, const std::vector<dao::StoredStatement>& statements,
                     std::ostream& out) {
  out << ", \"" << key << "\": [";
  List list(out);
  for (const auto& s : statements) {
    list.Next() << "{\"name\": " << JsonString(s.name);
    // The statement's own type picks the extra key, not the list it is in: a trigger gains its
    // table, a virtual table its module, and a view has only name and sql.
    if (s.type == "trigger") out << ", \"table\": " << JsonString(s.table);
    if (s.type == "virtual") out << ", \"module\": " << JsonString(ModuleOf(s));
    out << ", \"sql\": " << JsonString(s.sql) << "}";
  }
  out << "]";
}

}  // namespace

void WriteInspectJson(const InspectedSchema& schema, std::ostream& out) {
  out << "{\"version\": " << JsonString(schema.version)
      << ", \"userVersion\": " << schema.user_version
      << ", \"applicationId\": " << schema.application_id << ", \"tables\": [";
  List tables(out);
  for (const auto& table : schema.tables) WriteTable(*table, tables.Next());
  out << "], \"relations\": [";
  List relations(out);
  for (const auto& relation : schema.relations) WriteRelation(*relation, relations.Next());
  // Closes the array without a comma, since each WriteStatements call below brings its own.
  out << "]";
  WriteStatements("views", schema.views, out);
  WriteStatements("triggers", schema.triggers, out);
  WriteStatements("virtualTables", schema.virtual_tables, out);
  out << "}\n";
}

}  // namespace dbupdate::cli
