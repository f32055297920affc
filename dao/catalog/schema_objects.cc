/*
 * Reads, compares, creates, drops and tests views and triggers as SQL statements, without any
 * model of their contents. Creation checks the head of the statement token by token before SQLite
 * sees it. The test for a broken object only prepares a statement that would use it and runs
 * nothing: a SELECT for a view, and for a trigger a harmless DELETE, INSERT or UPDATE on its
 * table. Statements that cannot be tokenised are refused on creation but still compared, as plain
 * text.
 */
#include "dao/catalog/schema_objects.h"

#include <cctype>

#include "dao/catalog/schema_sql.h"
#include "dao/sql/sql_tokenizer.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Words and names in upper case without their quotes, the rest as written.
std::vector<std::string> Normalised(std::string_view sql) {
  std::vector<std::string> tokens;
  for (const auto& token : sql::Tokenize(sql)) {
    switch (token.kind) {
      case sql::TokenKind::kEnd:
        break;
      case sql::TokenKind::kWord:
      case sql::TokenKind::kQuotedName:
        // Unquoting comes before the upper case, so "My View", [my view] and MY VIEW in quotes all
        // give one token. String literals fall to the default branch and keep their letter case,
        // since that changes what the statement does.
        tokens.push_back(Upper(sql::Unquote(token)));
        break;
      default:
        tokens.emplace_back(token.text);
    }
  }
  if (!tokens.empty() && tokens.back() == ";") tokens.pop_back();
  return tokens;
}

[[noreturn]] void Refuse(const StoredStatement& statement, const std::string& why) {
  throw Error(kErrExpressionSyntax,
              "The " + statement.type + " '" + statement.name + "' can't be made: " + why + ".",
              kErrorSource);
}

// CREATE [TEMP] VIEW|TRIGGER [IF NOT EXISTS] [main.]name ...: the name, or
// a refusal for anything else.
void CheckHeader(const StoredStatement& statement) {
  std::vector<sql::Token> tokens;
  try {
    tokens = sql::Tokenize(statement.sql);
  } catch (const Error&) {
    // The tokenizer's own error would not say which object failed, so it is replaced by a refusal
    // that names it.
    Refuse(statement, "its statement does not read as SQL");
  }
  size_t i = 0;
  // A match moves i past the word and a mismatch leaves it, so the checks below must stay in the
  // order of the grammar.
  const auto keyword = [&](std::string_view word) {
    if (i < tokens.size() && sql::IsKeyword(tokens[i], word)) return ++i, true;
    return false;
  };
  if (!keyword("CREATE")) Refuse(statement, "its statement is no CREATE");
  if (keyword("TEMP") || keyword("TEMPORARY")) Refuse(statement, "it is temporary");
  if (!keyword(statement.type == "view" ? "VIEW" : "TRIGGER")) {
    Refuse(statement, "its statement makes no " + statement.type);
  }
  if (keyword("IF") && !(keyword("NOT") && keyword("EXISTS"))) Refuse(statement, "IF NOT EXISTS");
  // A name with a schema takes three tokens: for main.v, i stands on main, and adding 2 puts it on
  // v. The bound makes sure that the name after the dot exists.
  if (i + 2 < tokens.size() && tokens[i + 1].kind == sql::TokenKind::kOperator &&
      tokens[i + 1].text == ".") {
    if (Upper(sql::Unquote(tokens[i])) != "MAIN") Refuse(statement, "it names another schema");
    i += 2;
  }
  // The comparison respects letter case, so the object that SQLite stores has exactly the name the
  // caller gave.
  if (i >= tokens.size() || sql::Unquote(tokens[i]) != statement.name) {
    Refuse(statement, "its statement names another object");
  }
}

// The statement that fires the trigger: the first of DELETE, INSERT,
// UPDATE after its name.
std::string TriggerEvent(const StoredStatement& statement) {
  for (const auto& token : sql::Tokenize(statement.sql)) {
    for (const char* event : {"DELETE", "INSERT", "UPDATE"}) {
      if (sql::IsKeyword(token, event)) return event;
    }
  }
  return "";
}

std::vector<std::string> Columns(Connection& connection, const std::string& table) {
  // The filter on hidden leaves out generated columns, which SQLite refuses as targets of INSERT
  // and UPDATE. With them in the list, every trigger on such a table would fail to compile for a
  // reason of our own.
  auto stmt = connection.Prepare("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 0");
  stmt.BindText(1, table);
  std::vector<std::string> columns;
  while (stmt.Step()) columns.push_back(QuoteIdentifier(stmt.Text(0)));
  return columns;
}

// Builds a statement that makes SQLite compile the table's triggers for the event, with WHERE 0 so
// that no row would be touched. The UPDATE sets every listed column to itself, which also reaches
// triggers declared UPDATE OF some column: for t with a and b it is UPDATE "t" SET "a" = "a", "b"
// = "b" WHERE 0. A table with no columns to list gets the DELETE, whose compilation then reports a
// table that is gone.
std::string Firing(Connection& connection, const std::string& table, const std::string& event) {
  const std::string quoted = QuoteIdentifier(table);
  const std::vector<std::string> columns = Columns(connection, table);
  if (event == "DELETE" || columns.empty()) return "DELETE FROM " + quoted + " WHERE 0";
  std::string list;
  std::string sets;
  for (const auto& column : columns) {
    list += (list.empty() ? "" : ", ") + column;
    sets += (sets.empty() ? "" : ", ") + column + " = " + column;
  }
  if (event == "INSERT") {
    return "INSERT INTO " + quoted + " (" + list + ") SELECT " + list + " FROM " + quoted +
           " WHERE 0";
  }
  return "UPDATE " + quoted + " SET " + sets + " WHERE 0";
}

// Only a name the file lacks breaks an object: a function of the program
// that owns the file, unknown here, does not.
bool Compiles(Connection& connection, const std::string& sql) {
  try {
    // Preparing resolves the names in the view or trigger body without running anything, and the
    // statement is discarded at once.
    connection.Prepare(sql);
    return true;
  } catch (const Error& error) {
    const std::string& text = error.description();
    // The decision rests on the wording of SQLite's messages, so any other failure counts as
    // compiled.
    return text.find("no such column") == std::string::npos &&
           text.find("no such table") == std::string::npos &&
           text.find("no such view") == std::string::npos;
  }
}

}  // namespace

std::vector<StoredStatement> ReadViewsAndTriggers(Connection& connection) {
  auto stmt = connection.Prepare(
      "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE type IN ('view', 'trigger')"
      " AND substr(name, 1, ?1) <> ?2 ORDER BY rowid");
  const std::string prefix = kOwnTriggerPrefix;
  stmt.BindInt(1, static_cast<int64_t>(prefix.size()));
  stmt.BindText(2, prefix);
  std::vector<StoredStatement> statements;
  while (stmt.Step()) {
    statements.push_back({stmt.Text(0), stmt.Text(1), stmt.Text(2), stmt.Text(3)});
  }
  return statements;
}

bool SameStatement(std::string_view a, std::string_view b) {
  try {
    return Normalised(a) == Normalised(b);
  } catch (const Error&) {
    // Text that does not tokenise still equals itself byte for byte.
    return a == b;
  }
}

void CreateStored(Connection& connection, const StoredStatement& statement) {
  // The prefix is tested on the given name alone. CheckHeader then ties the statement to that same
  // name, so SQL naming one of our own triggers cannot pass under another name.
  if (statement.name.rfind(kOwnTriggerPrefix, 0) == 0) Refuse(statement, "the name is ours");
  CheckHeader(statement);
  connection.ExecOne(statement.sql);
}

// Any type other than view is dropped as a trigger. There is no IF EXISTS, so SQLite reports an
// object that is not there as an error.
void DropStored(Connection& connection, const StoredStatement& statement) {
  connection.Exec(std::string(statement.type == "view" ? "DROP VIEW " : "DROP TRIGGER ") +
                  QuoteIdentifier(statement.name));
}

bool StoredCompiles(Connection& connection, const StoredStatement& statement) {
  if (statement.type == "view") {
    // Selecting from the view makes SQLite expand and compile the SELECT inside it.
    return Compiles(connection, "SELECT * FROM " + QuoteIdentifier(statement.name));
  }
  return Compiles(connection, Firing(connection, statement.table, TriggerEvent(statement)));
}

}  // namespace dbupdate::dao
