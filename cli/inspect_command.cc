// `dbupdate inspect [--json] DATABASE`: the schema of a file as the
// database-object layer sees it, as one JSON document or a readable
// listing. Opens the file read-only; a password lock is honoured, its
// password taken from DBUPDATE_PASSWORD.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/subcommand.h"
#include "common/json.h"
#include "dao/sqlite/database.h"
#include "dao/storage/file_format.h"
#include "dao/storage/file_open.h"

namespace dbupdate::cli {

namespace {

constexpr const char* kUsage = "usage: dbupdate inspect [--json] DATABASE\n";

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string DefaultJson(const dao::Value& value) {
  return value.IsNull() ? "null" : JsonString(value.AsText());
}

void WriteJson(dao::Database& db, const std::string& version, std::ostream& out) {
  out << "{\"version\": " << JsonString(version) << ", \"tables\": [";
  bool first_table = true;
  for (auto& table : db.TableDefs().Members()) {
    out << (first_table ? "" : ", ") << "{\"name\": " << JsonString(table->Name())
        << ", \"attributes\": " << table->Attributes() << ", \"fields\": [";
    first_table = false;
    bool first = true;
    for (auto& f : table->Fields().Members()) {
      out << (first ? "" : ", ") << "{\"name\": " << JsonString(f->Name())
          << ", \"type\": " << f->Type() << ", \"size\": " << f->Size()
          << ", \"attributes\": " << f->Attributes() << ", \"required\": " << Bool(f->Required())
          << ", \"allowZeroLength\": " << Bool(f->AllowZeroLength())
          << ", \"defaultValue\": " << DefaultJson(f->DefaultValue())
          << ", \"validationRule\": " << JsonString(f->ValidationRule())
          << ", \"validationText\": " << JsonString(f->ValidationText())
          << ", \"ordinalPosition\": " << f->OrdinalPosition() << "}";
      first = false;
    }
    out << "], \"indexes\": [";
    first = true;
    for (auto& index : table->Indexes().Members()) {
      out << (first ? "" : ", ") << "{\"name\": " << JsonString(index->Name())
          << ", \"primary\": " << Bool(index->Primary())
          << ", \"unique\": " << Bool(index->Unique())
          << ", \"required\": " << Bool(index->Required())
          << ", \"ignoreNulls\": " << Bool(index->IgnoreNulls())
          << ", \"foreign\": " << Bool(index->Foreign()) << ", \"fields\": [";
      first = false;
      bool first_field = true;
      for (auto& f : index->Fields().Members()) {
        out << (first_field ? "" : ", ") << "{\"name\": " << JsonString(f->Name())
            << ", \"attributes\": " << f->Attributes() << "}";
        first_field = false;
      }
      out << "]}";
    }
    out << "]}";
  }
  out << "], \"relations\": [";
  bool first = true;
  for (auto& relation : db.Relations().Members()) {
    out << (first ? "" : ", ") << "{\"name\": " << JsonString(relation->Name())
        << ", \"table\": " << JsonString(relation->Table())
        << ", \"foreignTable\": " << JsonString(relation->ForeignTable())
        << ", \"attributes\": " << relation->Attributes() << ", \"fields\": [";
    first = false;
    bool first_field = true;
    for (auto& f : relation->Fields().Members()) {
      out << (first_field ? "" : ", ") << "{\"name\": " << JsonString(f->Name())
          << ", \"foreignName\": " << JsonString(f->ForeignName()) << "}";
      first_field = false;
    }
    out << "]}";
  }
  out << "]}\n";
}

void WriteListing(dao::Database& db, const std::string& version, std::ostream& out) {
  out << "Version " << version << "\n";
  for (auto& table : db.TableDefs().Members()) {
    out << "\nTable " << table->Name();
    if (table->Attributes() & dao::dbSystemObject) out << " (system)";
    out << "\n";
    for (auto& f : table->Fields().Members()) {
      out << "  " << f->OrdinalPosition() << ". " << f->Name() << "  type " << f->Type()
          << ", size " << f->Size() << ", attributes " << f->Attributes();
      if (f->Required()) out << ", required";
      if (f->AllowZeroLength()) out << ", zero-length allowed";
      if (!f->DefaultValue().IsNull()) out << ", default " << f->DefaultValue().AsText();
      if (!f->ValidationRule().empty()) out << ", rule " << f->ValidationRule();
      if (!f->ValidationText().empty()) out << ", text \"" << f->ValidationText() << "\"";
      out << "\n";
    }
    for (auto& index : table->Indexes().Members()) {
      out << "  index " << index->Name() << " (";
      bool first = true;
      for (auto& f : index->Fields().Members()) {
        out << (first ? "" : ", ") << f->Name()
            << ((f->Attributes() & dao::dbDescending) ? " desc" : "");
        first = false;
      }
      out << ")";
      if (index->Primary()) out << " primary";
      if (index->Unique()) out << " unique";
      if (index->Required()) out << " required";
      if (index->IgnoreNulls()) out << " ignore-nulls";
      if (index->Foreign()) out << " foreign";
      out << "\n";
    }
  }
  for (auto& relation : db.Relations().Members()) {
    out << "\nRelation " << relation->Name() << ": " << relation->Table() << " -> "
        << relation->ForeignTable() << ", attributes " << relation->Attributes() << "\n";
    for (auto& f : relation->Fields().Members()) {
      out << "  " << f->Name() << " = " << f->ForeignName() << "\n";
    }
  }
}

}  // namespace

int InspectCommand(const Arguments& arguments) {
  const auto parsed = ParseFlagAndPath(arguments, "--json", kUsage);
  if (!parsed) return 2;
  const std::string& path = parsed->path;
  try {
    const char* password = std::getenv("DBUPDATE_PASSWORD");
    auto db = dao::SqliteDatabase::Attach(
        dao::OpenDatabaseFile(path, false, true, dao::Secret(password ? password : "")));
    const std::string version = dao::VersionText(dao::ReadSchemaFormat(path));
    std::ostringstream out;
    if (parsed->flag) {
      WriteJson(*db, version, out);
    } else {
      WriteListing(*db, version, out);
    }
    db->Close();
    std::fputs(out.str().c_str(), stdout);
    return 0;
  } catch (const Error& error) {
    return ReportError(error);
  }
}

}  // namespace dbupdate::cli
