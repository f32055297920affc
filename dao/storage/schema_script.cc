/*
 * Runs a script one statement at a time into a newly opened database and stops at the first fault.
 * The script is tokenized once; after that, k walks the tokens while offset marks the byte where
 * the unread text begins, and the two are brought back together at the top of each turn. A
 * statement passes two gates: its first word is checked here, then SQLite asks the authorizer
 * about each action while compiling it. Tables that need not be made are stepped over between
 * those gates.
 */
#include "dao/storage/schema_script.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <span>
#include <vector>

#include "dao/sql/sql_tokenizer.h"
#include "dao/storage/connection.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {
namespace {

// A statement opening with another word, such as SELECT, WITH, ATTACH or VACUUM, is refused
// without being handed to SQLite.
constexpr std::array<std::string_view, 15> kFirstWords = {
    "CREATE", "DROP", "ALTER",    "INSERT",    "REPLACE", "UPDATE", "DELETE", "BEGIN",
    "COMMIT", "END",  "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA", "ANALYZE"};

// Those of the file's header and of its keys; none names another file.
constexpr std::array<std::string_view, 7> kPragmas = {
    "user_version", "application_id", "foreign_keys", "defer_foreign_keys",
    "encoding",     "page_size",      "auto_vacuum"};

// Compares without regard to letter case, provided word is already lower case. A null name matches
// nothing, which matters because SQLite passes null for authorizer arguments an action does not
// use.
bool Lowered(const char* name, std::string_view word) {
  if (!name || std::strlen(name) != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
  }
  return true;
}

// SQLite names a PRAGMA first and a function second.
bool Allowed(int action, const char* first, const char* second) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return false;
    case SQLITE_PRAGMA:
      return std::any_of(kPragmas.begin(), kPragmas.end(),
                         [&](std::string_view pragma) { return Lowered(first, pragma); });
    case SQLITE_FUNCTION:
      return !Lowered(second, "load_extension");
    default:
      return true;
  }
}

using Tokens = std::span<const sql::Token>;

bool FirstWordAllowed(const sql::Token& first) {
  return std::any_of(kFirstWords.begin(), kFirstWords.end(),
                     [&](std::string_view word) { return sql::IsKeyword(first, word); });
}

// A table the script need not make: one SQLite makes itself, which a
// schema listing shows as a CREATE TABLE of its own (sqlite_sequence,
// sqlite_stat1), or one made IF NOT EXISTS that is there already (the
// shadow tables a listing shows after their virtual table).
bool TableToPassOver(Connection& connection, Tokens tokens) {
  // i moves only when a keyword matches, so after the optional IF NOT EXISTS it stands on the
  // table's name. For CREATE TABLE t it stops at 2, with or without a further token after the
  // name.
  std::size_t i = 0;
  const auto word = [&](std::string_view keyword) {
    if (i < tokens.size() && sql::IsKeyword(tokens[i], keyword)) return ++i, true;
    return false;
  };
  if (!word("CREATE") || !word("TABLE")) return false;
  const bool if_not_exists = word("IF") && word("NOT") && word("EXISTS");
  if (i >= tokens.size()) return false;
  const std::string name = sql::Unquote(tokens[i]);
  // A name shorter than seven characters yields a shorter prefix, which fails on length alone.
  if (Lowered(name.substr(0, 7).c_str(), "sqlite_")) return true;
  if (!if_not_exists) return false;
  auto stmt = connection.Prepare("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
  stmt.BindText(1, name);
  return stmt.Step();
}

// Just past the ";" that ends the statement, or the end of the script.
std::size_t StatementEnd(Tokens tokens, std::size_t script_size) {
  // Taking the first ";" is enough because this is used just for CREATE TABLE statements, which
  // have no inner statements as a trigger body does.
  for (const auto& token : tokens) {
    if (token.kind == sql::TokenKind::kOperator && token.text == ";") return token.end;
  }
  return script_size;
}

// Takes at most 60 bytes on one line, cut before the first semicolon: "DROP TABLE a; DROP TABLE b"
// gives "DROP TABLE a".
std::string Opening(std::string_view script, std::size_t start) {
  std::string opening(script.substr(start, 60));
  std::replace(opening.begin(), opening.end(), '\n', ' ');
  const std::size_t end = opening.find_first_of(";");
  return end == std::string::npos ? opening : opening.substr(0, end);
}

ScriptFault FaultAt(std::string_view script, std::size_t start) {
  ScriptFault fault;
  fault.line =
      1 + static_cast<std::size_t>(std::count(script.begin(), script.begin() + start, '\n'));
  fault.statement = Opening(script, start);
  return fault;
}

// Only statements that ran are counted, so a script made up of nothing but stray semicolons and
// passed-over tables counts as empty.
std::optional<ScriptFault> Finished(Connection& connection, std::size_t statements) {
  if (statements == 0) return ScriptFault{ScriptFault::Kind::kEmpty, 0, "", ""};
  if (!connection.InTransaction()) return std::nullopt;
  return ScriptFault{ScriptFault::Kind::kOpenTransaction, 0, "", ""};
}

}  // namespace

std::optional<ScriptFault> LoadSchemaScript(std::string_view script,
                                            const std::string& database_path) {
  auto connection = Connection::Open(database_path, OpenMode::kCreate);
  std::vector<sql::Token> all;
  try {
    all = sql::Tokenize(script);
  } catch (const Error& error) {
    // Tokenizing comes before any statement runs, so this fault belongs to the script as a whole
    // and has no line.
    return ScriptFault{ScriptFault::Kind::kFailed, 0, "", error.description()};
  }
  std::size_t offset = 0;
  std::size_t k = 0;
  std::size_t statements = 0;
  // Tokens that begin before offset were consumed by the previous turn. Skipping them relies on
  // the kEnd token closing the list.
  for (;;) {
    while (all[k].kind != sql::TokenKind::kEnd && all[k].begin < offset) ++k;
    if (all[k].kind == sql::TokenKind::kEnd) return Finished(*connection, statements);
    const Tokens tokens = Tokens(all).subspan(k);
    const std::size_t start = all[k].begin;
    if (all[k].kind == sql::TokenKind::kOperator && all[k].text == ";") {
      offset = all[k].end;
      continue;
    }
    bool refused = !FirstWordAllowed(all[k]);
    if (!refused && TableToPassOver(*connection, tokens)) {
      offset = StatementEnd(tokens, script.size());
      continue;
    }
    // A denial also comes back from ExecFirst as an Error, so the refused flag is what tells a
    // forbidden statement from one that merely failed.
    const Connection::Authorizer authorize = [&](int action, const char* first,
                                                 const char* second) {
      if (Allowed(action, first, second)) return true;
      refused = true;
      return false;
    };
    std::optional<std::string> failure;
    try {
      // ExecFirst gets all the remaining text, runs its first statement and returns how far it
      // read, which moves offset to the next one.
      if (!refused) offset += connection->ExecFirst(script.substr(offset), authorize);
    } catch (const Error& error) {
      failure = error.description();
    }
    if (refused || failure) {
      ScriptFault fault = FaultAt(script, start);
      fault.kind = refused ? ScriptFault::Kind::kRefused : ScriptFault::Kind::kFailed;
      if (!refused) fault.reason = *failure;
      return fault;
    }
    ++statements;
  }
}

}  // namespace dbupdate::dao
