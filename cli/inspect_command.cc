// `dbupdate inspect [--json | --sql] DATABASE`: the schema of a file as the
// database-object layer sees it, as a readable listing, one JSON document,
// or the statements that make it again. Opens the file read-only; a
// password lock is honoured, its password taken from DBUPDATE_PASSWORD.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "cli/inspect_schema.h"
#include "cli/subcommand.h"
#include "dao/catalog/schema_script.h"
#include "dao/sqlite/database.h"
#include "dao/storage/file_format.h"
#include "dao/storage/file_open.h"

namespace dbupdate::cli {

namespace {

constexpr const char* kUsage = "usage: dbupdate inspect [--json | --sql] DATABASE\n";

InspectedSchema Inspect(dao::SqliteDatabase& db, const std::string& path) {
  InspectedSchema schema;
  schema.version = dao::VersionText(dao::ReadSchemaFormat(path));
  schema.user_version = db.UserVersion();
  schema.application_id = db.ApplicationId();
  schema.tables = db.TableDefs().Members();
  schema.relations = db.Relations().Members();
  for (auto& statement : db.ViewsAndTriggers()) {
    (statement.type == "view" ? schema.views : schema.triggers).push_back(std::move(statement));
  }
  schema.virtual_tables = db.VirtualTables();
  return schema;
}

}  // namespace

int InspectCommand(const Arguments& arguments) {
  const auto parsed = ParseFlagAndPath(arguments, {"--json", "--sql"}, kUsage);
  if (!parsed) return 2;
  const std::string& path = parsed->path;
  try {
    const char* password = std::getenv("DBUPDATE_PASSWORD");
    auto db = dao::SqliteDatabase::Attach(
        dao::OpenDatabaseFile(path, false, true, dao::Secret(password ? password : "")));
    std::ostringstream out;
    if (parsed->flag == "--sql") {
      out << dao::SchemaScript(db->connection());
    } else if (parsed->flag == "--json") {
      WriteInspectJson(Inspect(*db, path), out);
    } else {
      WriteInspectListing(Inspect(*db, path), out);
    }
    db->Close();
    std::fputs(out.str().c_str(), stdout);
    return 0;
  } catch (const Error& error) {
    return ReportError(error);
  }
}

}  // namespace dbupdate::cli
