#include "fuzz/schema_oracle.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>

#include "dao/catalog/schema_reader.h"
#include "dao/storage/connection.h"
#include "dbupdate/error.h"

namespace dbupdate::fuzz {
namespace {

using dao::sql::CreateIndex;
using dao::sql::CreateTable;
using dao::sql::ForeignKey;
using dao::sql::TableConstraint;

// The one error number CheckRefused accepts from a parser; a refusal with another number is
// reported as a finding.
constexpr int32_t kReaderRefuses = 3000;

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Rows of a query with text parameters, every value as text.
std::vector<Row> Query(sqlite3* db, const char* sql, const std::vector<std::string>& parameters) {
  // A statement that does not compile gives no rows, just like a query that finds nothing, so
  // callers test the number of rows before they index into them.
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return {};
  // Owns the statement from here on, so it is finalized on every way out, an exception while rows
  // are copied included.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Parameters count from 1 in SQLite. The length is passed explicitly and SQLITE_TRANSIENT
    // makes SQLite take its own copy.
    sqlite3_bind_text(raw, static_cast<int>(i) + 1, parameters[i].data(),
                      static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT);
  }
  std::vector<Row> rows;
  while (sqlite3_step(raw) == SQLITE_ROW) {
    Row row;
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
      // The text is fetched before its length, because sqlite3_column_bytes then gives the size of
      // that UTF-8 text. NULL becomes an empty optional and stays distinct from an empty string,
      // which matters for defaults.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
      row.push_back(text ? Cell(std::string(text, sqlite3_column_bytes(raw, i))) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<Row> Query(sqlite3* db, const char* sql, const std::string& parameter) {
  return Query(db, sql, std::vector<std::string>{parameter});
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The quotes tell a missing value from the text null: the first shows as null, the second as
// 'null'.
std::string Show(const Cell& cell) { return cell ? "'" + *cell + "'" : "null"; }

// Position (from 1) of each column in the table's primary key, 0 when none.
std::vector<int> KeyPositions(const CreateTable& table) {
  // PRIMARY KEY(b, a) on a table with columns a, b gives {2, 1}; a key declared on a single column
  // gives that column 1. This is the numbering of the pk column in SQLite's table information.
  std::vector<int> positions(table.columns.size(), 0);
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].primary_key) positions[i] = 1;
  }
  for (const TableConstraint& c : table.constraints) {
    if (c.kind != TableConstraint::Kind::kPrimaryKey) continue;
    for (std::size_t k = 0; k < c.columns.size(); ++k) {
      for (std::size_t i = 0; i < table.columns.size(); ++i) {
        // SQLite matches column names without regard to case, so a key may spell a column
        // differently from its definition.
        if (Upper(table.columns[i].name) == Upper(c.columns[k].name)) {
          positions[i] = static_cast<int>(k) + 1;
        }
      }
    }
  }
  return positions;
}

void Differ(std::vector<std::string>& out, const std::string& where, const std::string& what,
            const std::string& sqlite, const std::string& reader) {
  // Equal values add nothing, so callers can compare freely and the vector holds only
  // disagreements.
  if (sqlite != reader)
    out.push_back(where + " " + what + ": SQLite " + sqlite + ", reader " + reader);
}

// SQLite shows a default written in parentheses without them.
Cell DefaultAsSqliteShowsIt(const Cell& text) {
  // Example: "( 1 + 2 )" becomes "1 + 2", while text that is too short or not enclosed in
  // parentheses comes back as it is.
  if (!text || text->size() < 2 || text->front() != '(' || text->back() != ')') return text;
  int depth = 0;
  char quote = 0;
  // Stops before the last character, the closing parenthesis of the outer group. If the depth
  // falls to 0 earlier, the first parenthesis was closed inside the text and the outer pair is not
  // a pair at all. Parentheses within quotes do not count.
  for (std::size_t i = 0; i + 1 < text->size(); ++i) {
    const char c = (*text)[i];
    if (quote) {
      quote = c == quote ? 0 : quote;  // a doubled quote closes and opens again
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      if (depth == 0) return text;  // "(a) + (b)": not one group
    }
  }
  std::string inner = text->substr(1, text->size() - 2);
  const auto first = inner.find_first_not_of(" \t\r\n");
  const auto last = inner.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : inner.substr(first, last - first + 1);
}

std::string Flag(bool value) { return value ? "1" : "0"; }

void CompareColumn(sqlite3* db, const CreateTable& table, std::size_t i, const Row& info,
                   int key_position, std::vector<std::string>& out) {
  const auto& column = table.columns[i];
  const std::string where = table.name + "." + column.name;
  Differ(out, where, "name", Show(info[1]), Show(column.name));
  Differ(out, where, "type", Show(info[2].value_or("")), Show(column.declared_type));
  Differ(out, where, "default", Show(info[4]), Show(DefaultAsSqliteShowsIt(column.default_text)));
  Differ(out, where, "key position", info[5].value_or("0"), std::to_string(key_position));
  // SQLite marks a virtual generated column with 2 and a stored one with 3 in hidden; an ordinary
  // column has 0.
  const std::string hidden = column.generated ? (column.generated_stored ? "3" : "2") : "0";
  Differ(out, where, "hidden", info[6].value_or("0"), hidden);
  const char* collation = nullptr;
  int not_null = 0;
  int key = 0;
  int autoincrement = 0;
  // The collation and the autoincrement flag are not part of table_xinfo, so they need this second
  // call.
  if (sqlite3_table_column_metadata(db, "main", table.name.c_str(), info[1]->c_str(), nullptr,
                                    &collation, &not_null, &key, &autoincrement) != SQLITE_OK) {
    out.push_back(where + ": SQLite has no metadata");
    return;
  }
  // In a WITHOUT ROWID table SQLite makes every primary key column NOT NULL even when the SQL does
  // not say so. An ordinary table gets no such addition, so there only the declared NOT NULL
  // counts.
  const bool key_not_null = table.without_rowid && key_position > 0;
  Differ(out, where, "not null", info[3].value_or("0"), Flag(column.not_null || key_not_null));
  Differ(out, where, "collation", Upper(collation ? collation : "BINARY"),
         column.collate.empty() ? "BINARY" : Upper(column.collate));
  const bool reader_autoincrement =
      column.autoincrement || std::any_of(table.constraints.begin(), table.constraints.end(),
                                          [](const TableConstraint& c) { return c.autoincrement; });
  Differ(out, where, "autoincrement", Flag(autoincrement != 0), Flag(reader_autoincrement));
}

// One foreign key as a comparable line: table, columns both sides, actions.
std::string KeyLine(const std::string& table, const std::vector<std::string>& from,
                    const std::vector<Cell>& to, std::string on_update, std::string on_delete) {
  // A key of CustomerID to ID in Customers becomes "CUSTOMERS(CUSTOMERID->ID) ON UPDATE NO ACTION
  // ON DELETE NO ACTION". The list to must be at least as long as from; an entry without a value
  // prints as "?".
  std::string line = Upper(table) + "(";
  for (std::size_t i = 0; i < from.size(); ++i) {
    line += (i ? "," : "") + Upper(from[i]) + "->" + (to[i] ? Upper(*to[i]) : "?");
  }
  // The parser leaves an unwritten action empty where SQLite reports NO ACTION; both have to end
  // as the same words.
  if (on_update.empty()) on_update = "NO ACTION";
  if (on_delete.empty()) on_delete = "NO ACTION";
  return line + ") ON UPDATE " + Upper(on_update) + " ON DELETE " + Upper(on_delete);
}

std::string ReaderKeyLine(const ForeignKey& key) {
  std::vector<Cell> to;
  for (std::size_t i = 0; i < key.columns.size(); ++i) {
    // REFERENCES without a column list leaves the parent columns open, and SQLite reports null for
    // them too, so both sides print "?".
    to.push_back(i < key.foreign_columns.size() ? Cell(key.foreign_columns[i]) : std::nullopt);
  }
  return KeyLine(key.foreign_table, key.columns, to, key.on_update, key.on_delete);
}

std::multiset<std::string> SqliteKeys(sqlite3* db, const std::string& table) {
  // id, seq, table, from, to, on_update, on_delete, match
  auto rows = Query(db, "SELECT * FROM pragma_foreign_key_list(?1) ORDER BY id, seq", table);
  std::multiset<std::string> keys;
  // A key over several columns takes one row per column, all with the same id. With ids 0, 0, 1
  // the inner loop first gathers two rows, i moves to 2, and the second key takes the last row.
  // The order by id and seq keeps these groups whole and their columns in sequence.
  for (std::size_t i = 0; i < rows.size();) {
    std::vector<std::string> from;
    std::vector<Cell> to;
    std::size_t j = i;
    for (; j < rows.size() && rows[j][0] == rows[i][0]; ++j) {
      from.push_back(rows[j][3].value_or(""));
      to.push_back(rows[j][4]);
    }
    keys.insert(KeyLine(rows[i][2].value_or(""), from, to, rows[i][5].value_or(""),
                        rows[i][6].value_or("")));
    i = j;
  }
  return keys;
}

std::multiset<std::string> ReaderKeys(const CreateTable& table) {
  // Keys written on a column and keys written as table constraints go into one collection, since
  // SQLite's list does not tell them apart. A multiset ignores their order but still counts two
  // identical keys as two.
  std::multiset<std::string> keys;
  for (const auto& column : table.columns) {
    if (column.references) keys.insert(ReaderKeyLine(*column.references));
  }
  for (const TableConstraint& c : table.constraints) {
    if (c.kind == TableConstraint::Kind::kForeignKey) keys.insert(ReaderKeyLine(c.foreign_key));
  }
  return keys;
}

std::string Joined(const std::multiset<std::string>& lines) {
  std::string out = "{";
  // The brace already makes the size 1, so a separator goes in only from the second entry on. The
  // sets are sorted, so equal contents give equal text.
  for (const auto& line : lines) out += (out.size() > 1 ? "; " : "") + line;
  return out + "}";
}

// The column lists of the table's UNIQUE constraints, upper case.
std::set<std::string> SqliteUniques(sqlite3* db, const std::string& table) {
  std::set<std::string> uniques;
  for (const Row& index :
       Query(db, "SELECT name FROM pragma_index_list(?1) WHERE origin = 'u'", table)) {
    std::string columns;
    for (const Row& c : Query(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno",
                              index[0].value_or(""))) {
      columns += Upper(c[0].value_or("?")) + ",";
    }
    uniques.insert(columns);
  }
  return uniques;
}

std::set<std::string> ReaderUniques(const CreateTable& table) {
  // Uses the same form as SqliteUniques, a comma after every name, so UNIQUE(a, b) is "A,B," on
  // both sides. A set fits because SQLite makes a single index for a UNIQUE constraint that is
  // written twice.
  std::set<std::string> uniques;
  for (const auto& column : table.columns) {
    if (column.unique) uniques.insert(Upper(column.name) + ",");
  }
  for (const TableConstraint& c : table.constraints) {
    if (c.kind != TableConstraint::Kind::kUnique) continue;
    std::string columns;
    for (const auto& column : c.columns) columns += Upper(column.name) + ",";
    uniques.insert(columns);
  }
  return uniques;
}

void CompareTableWide(sqlite3* db, const CreateTable& table, std::vector<std::string>& out) {
  auto list =
      Query(db, "SELECT wr, strict FROM pragma_table_list(?1) WHERE schema = 'main'", table.name);
  if (list.size() == 1) {
    Differ(out, table.name, "without rowid", list[0][0].value_or(""), Flag(table.without_rowid));
    Differ(out, table.name, "strict", list[0][1].value_or(""), Flag(table.strict));
  }
  Differ(out, table.name, "foreign keys", Joined(SqliteKeys(db, table.name)),
         Joined(ReaderKeys(table)));
  std::set<std::string> sqlite_uniques = SqliteUniques(db, table.name);
  std::set<std::string> reader_uniques = ReaderUniques(table);
  // SQLite makes no second index for a UNIQUE that repeats the primary key.
  std::string key;
  // Lists the key's columns in key order, not table order: positions {2, 1} over columns a, b give
  // "B,A,", which is the text a UNIQUE(b, a) would have in the sets above.
  auto positions = KeyPositions(table);
  for (int k = 1; k <= static_cast<int>(positions.size()); ++k) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      if (positions[i] == k) key += Upper(table.columns[i].name) + ",";
    }
  }
  // Dropped only when SQLite shows no such constraint; if it does list one, the parser has to have
  // found it too.
  if (!sqlite_uniques.count(key)) reader_uniques.erase(key);
  Differ(out, table.name, "unique constraints",
         Joined({sqlite_uniques.begin(), sqlite_uniques.end()}),
         Joined({reader_uniques.begin(), reader_uniques.end()}));
}

}  // namespace

std::vector<std::string> CompareTable(sqlite3* db, const CreateTable& table) {
  std::vector<std::string> out;
  auto info = Query(db, "SELECT * FROM pragma_table_xinfo(?1) ORDER BY cid", table.name);
  // Columns are paired by position from here on, so with different counts the comparison would run
  // past an end or match the wrong columns. The count includes generated columns, which
  // table_xinfo lists and table_info would not.
  if (info.size() != table.columns.size()) {
    out.push_back(table.name + ": SQLite has " + std::to_string(info.size()) + " columns, reader " +
                  std::to_string(table.columns.size()));
    return out;
  }
  const auto positions = KeyPositions(table);
  for (std::size_t i = 0; i < info.size(); ++i) {
    CompareColumn(db, table, i, info[i], positions[i], out);
  }
  CompareTableWide(db, table, out);
  return out;
}

std::vector<std::string> CompareIndex(sqlite3* db, const CreateIndex& index) {
  std::vector<std::string> out;
  auto entry = Query(db, "SELECT tbl_name FROM sqlite_schema WHERE type = 'index' AND name = ?1",
                     {index.name});
  // Without the schema entry there is no table name for the queries below, so this one finding
  // ends the comparison.
  if (entry.size() != 1) {
    out.push_back("index " + index.name + ": not in SQLite's schema");
    return out;
  }
  const std::string where = "index " + index.name;
  // The word unique is an SQL keyword and needs its quotes to be read as a column name.
  auto list = Query(db, "SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2",
                    {entry[0][0].value_or(""), index.name});
  if (list.size() == 1) {
    Differ(out, where, "unique", list[0][0].value_or(""), Flag(index.unique));
    Differ(out, where, "partial", list[0][1].value_or(""), Flag(index.where.has_value()));
  }
  // seqno, cid, name, desc, coll, key
  auto columns =
      Query(db, "SELECT * FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno", {index.name});
  Differ(out, where, "table", Upper(entry[0][0].value_or("")), Upper(index.table));
  // The key = 1 filter has removed the rowid or primary key columns that SQLite appends to an
  // index, so both counts cover the declared columns only.
  if (columns.size() != index.columns.size()) {
    out.push_back(where + ": SQLite has " + std::to_string(columns.size()) + " columns, reader " +
                  std::to_string(index.columns.size()));
    return out;
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& column = index.columns[i];
    const std::string at = where + " column " + std::to_string(i);
    // SQLite gives no name for an indexed expression, so both sides become "(EXPRESSION)". This
    // checks that an expression stands at this place, not what it says.
    Differ(out, at, "name", Upper(columns[i][2].value_or("(expression)")),
           column.expression.empty() ? Upper(column.name) : "(EXPRESSION)");
    Differ(out, at, "descending", columns[i][3].value_or(""), Flag(column.descending));
    // An index column without its own COLLATE takes that of the table column, which the index's
    // SQL does not show, so there is nothing to compare.
    if (!column.collate.empty()) {
      Differ(out, at, "collation", Upper(columns[i][4].value_or("")), Upper(column.collate));
    }
  }
  return out;
}

namespace {

// The first word of a statement's text after blanks and comments, upper case.
std::string FirstWord(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      // Stops on the line break itself, which the branch for blanks then skips.
      i = sql.find('\n', i);
      if (i == std::string_view::npos) return "";
    } else if (sql.substr(i, 2) == "/*") {
      i = sql.find("*/", i + 2);
      if (i == std::string_view::npos) return "";
      i += 2;
    } else {
      break;
    }
  }
  std::size_t end = i;
  while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
  return Upper(sql.substr(i, end - i));
}

// Keeps the input's statements inside the in-memory database and to the
// objects the reader reads: no files attached, no temporary or virtual
// tables, no pragmas.
int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
  // SQLITE_DENY makes the whole statement fail to compile, so CheckSchemaScript sees it as a
  // refusal. Its message is not one of the syntax messages, so a parser may still accept the text.
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_VTABLE:
      return SQLITE_DENY;
    default:
      return SQLITE_OK;
  }
}

bool SyntaxRefusal(std::string_view message) {
  // SQLite has one general error code for most refusals, so only the message tells bad syntax
  // from, say, a second table with the same name, which a parser alone cannot notice.
  return message.find("syntax error") != std::string_view::npos ||
         message.find("incomplete input") != std::string_view::npos ||
         message.find("unrecognized token") != std::string_view::npos;
}

// Whatever the parser does with text SQLite refused, it is an Error 3000
// or, where the refusal was not of the syntax, a parse.
template <typename Parse>
void CheckRefused(std::string_view text, bool syntax, const char* what, Parse parse,
                  std::vector<std::string>& out) {
  // Only Error is caught; another type of exception leaves the check and reaches the caller.
  try {
    parse(text);
    if (syntax)
      out.push_back(std::string(what) + " reads what SQLite refuses: " + std::string(text));
  } catch (const Error& error) {
    if (error.number() != kReaderRefuses) {
      out.push_back(std::string(what) + " refuses with " + std::to_string(error.number()) +
                    ", not 3000: " + std::string(text));
    }
  }
}

void CheckNewObject(sqlite3* db, const Row& row, std::vector<std::string>& out) {
  const std::string& type = row[1].value_or("");
  // Never null here: the query in CheckNewObjects selects only rows that have SQL. Types other
  // than table and index pass without a comparison.
  const std::string& sql = *row[3];
  try {
    if (type == "table") {
      auto found = CompareTable(db, dao::sql::ParseCreateTable(sql));
      out.insert(out.end(), found.begin(), found.end());
    } else if (type == "index") {
      auto found = CompareIndex(db, dao::sql::ParseCreateIndex(sql));
      out.insert(out.end(), found.begin(), found.end());
    }
  } catch (const Error& error) {
    out.push_back("reader refuses what SQLite accepts (" + error.description() + "): " + sql);
  }
}

// Compares every object the last statement made; returns the last schema rowid.
int64_t CheckNewObjects(sqlite3* db, int64_t after, std::vector<std::string>& out) {
  // One statement can add several rows. A primary key or UNIQUE constraint may bring an automatic
  // index, which has no SQL and is left out. The underscore is escaped because LIKE would
  // otherwise take it for any character and also drop a name such as sqliteX.
  auto rows = Query(db,
                    "SELECT rowid, type, name, sql FROM sqlite_schema WHERE rowid > CAST(?1 AS "
                    "INTEGER) AND sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                    "ORDER BY rowid",
                    std::to_string(after));
  for (const Row& row : rows) {
    CheckNewObject(db, row, out);
    // The highest rowid becomes the starting point for the next statement, so no object is
    // compared twice: rows 3 and 4 after 2 return 4.
    after = std::max<int64_t>(after, std::stoll(row[0].value_or("0")));
  }
  return after;
}

// The whole model as the run reads it: every table SQLite has, its fields
// the columns that are not generated.
void CheckModel(dao::Connection& connection, std::vector<std::string>& out) {
  int64_t uid = 1;
  dao::SchemaModel model;
  try {
    model = dao::ReadSchema(connection, uid);
  } catch (const Error& error) {
    out.push_back("the schema reader refuses a schema SQLite accepts: " + error.description());
    return;
  }
  for (const auto& table : model.tables) {
    std::string sqlite;
    // The filter on hidden leaves out generated columns, which are not expected among the model's
    // fields. Names are compared as written, case included, and in column order.
    for (const Row& c : Query(
             connection.handle(),
             "SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 0 ORDER BY cid", table.name)) {
      sqlite += c[0].value_or("") + ",";
    }
    std::string reader;
    for (const auto& field : table.fields) reader += field.name + ",";
    Differ(out, "model " + table.name, "fields", sqlite, reader);
  }
}

}  // namespace

std::vector<std::string> CheckSchemaScript(std::string_view script) {
  // SQLite stops reading at a NUL byte. Without this cut tail would stay there, short of end, and
  // the loop would never finish.
  script = script.substr(0, script.find('\0'));
  std::vector<std::string> out;
  auto connection = dao::Connection::Open(":memory:", dao::OpenMode::kCreate);
  sqlite3* db = connection->handle();
  const std::string text(script);
  const char* tail = text.c_str();
  const char* const end = text.c_str() + text.size();
  int64_t last_rowid = 0;
  while (tail < end) {
    const char* start = tail;
    sqlite3_stmt* statement = nullptr;
    sqlite3_set_authorizer(db, Authorize, nullptr);
    int rc = sqlite3_prepare_v2(db, start, static_cast<int>(end - start), &statement, &tail);
    // Blank text or a lone comment compiles to no statement. Statements other than CREATE are
    // compiled but not stepped: rc stays SQLITE_OK and the loop moves on to tail.
    if (rc == SQLITE_OK && statement && FirstWord(sqlite3_sql(statement)) == "CREATE") {
      rc = sqlite3_step(statement);
    }
    // Copied at once, since the next call on the connection may replace the message.
    const std::string message = sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    // Either step can fail, compiling or running. The first failure ends the script, and both
    // parsers get everything from that statement to the end, because refused text does not say
    // which kind of object it was meant to be.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
      const std::string_view rest(start, end - start);
      const bool syntax = SyntaxRefusal(message);
      CheckRefused(rest, syntax, "the table parser", dao::sql::ParseCreateTable, out);
      CheckRefused(rest, syntax, "the index parser", dao::sql::ParseCreateIndex, out);
      break;
    }
    // SQLITE_DONE comes only from a CREATE that was stepped, so compiled-only statements cause no
    // search for new objects.
    if (rc == SQLITE_DONE) last_rowid = CheckNewObjects(db, last_rowid, out);
  }
  // Also runs after a refusal, on the objects made before it.
  CheckModel(*connection, out);
  return out;
}

}  // namespace dbupdate::fuzz
