#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/sql/sql_ast.h"
#include "dao/sql/sql_tokenizer.h"
#include "dao/storage/connection.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao::sql {
namespace {

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// The name goes in brackets, so an unnamed constraint dumps as pk and a named one as
// pk[PrimaryKey]. An empty name counts as no name.
std::string Named(const char* what, const std::string& name) {
  return name.empty() ? what : std::string(what) + "[" + name + "]";
}

// Braces mark an entry the parser kept as an expression, and a bare word one it reduced to a
// column name. For example (lower(a), (b), (a + 1) DESC) dumps as ({lower(a)},b,{(a + 1)} desc).
std::string Dump(const std::vector<IndexedColumn>& columns) {
  std::string out;
  for (const auto& c : columns) {
    out += out.empty() ? "" : ",";
    out += c.expression.empty() ? c.name : "{" + c.expression + "}";
    if (!c.collate.empty()) out += " collate=" + c.collate;
    if (c.descending) out += " desc";
  }
  return "(" + out + ")";
}

// Clauses that were not written leave no trace. An explicit ON UPDATE NO ACTION therefore shows as
// upd=NO ACTION, while an absent one shows nothing, and the two stay distinguishable.
std::string Dump(const ForeignKey& key) {
  std::string out = Named("fk", key.name) + "(" + Join(key.columns) + ")->" + key.foreign_table;
  if (!key.foreign_columns.empty()) out += "(" + Join(key.foreign_columns) + ")";
  if (!key.on_delete.empty()) out += " del=" + key.on_delete;
  if (!key.on_update.empty()) out += " upd=" + key.on_update;
  if (key.deferred) out += " deferred";
  return out;
}

// Attributes come out in this fixed order whatever order the SQL used. COLLATE NOCASE DEFAULT 'x'
// UNIQUE NOT NULL dumps as not-null default='x' unique collate=NOCASE, so expected strings must
// follow the order here. Moving a line changes the expectations of many cases.
std::string Dump(const ColumnDef& c) {
  std::string out = "col " + c.name;
  if (!c.declared_type.empty()) out += " type=" + c.declared_type;
  if (c.not_null) out += " not-null";
  if (c.default_text) out += " default=" + *c.default_text;
  for (const auto& check : c.checks)
    out += " " + Named("check", check.name) + "={" + check.expression + "}";
  if (c.primary_key) out += " " + Named("pk", c.primary_key_name);
  // This flag and the next are printed without looking at primary_key, so one that is set on a
  // column with no key shows up as a mismatch.
  if (c.primary_key_descending) out += " desc";
  if (c.autoincrement) out += " autoinc";
  if (c.unique) out += " unique";
  if (!c.collate.empty()) out += " collate=" + c.collate;
  // Only STORED is marked. VIRTUAL and a missing keyword dump alike, because virtual is SQLite's
  // default.
  if (c.generated) out += " generated={" + *c.generated + (c.generated_stored ? "} stored" : "}");
  if (c.references) out += " " + Dump(*c.references);
  return out;
}

// Each kind reads only the members that belong to it. The names of CHECK and foreign key
// constraints come from the nested check and foreign_key objects, not from c.name.
std::string Dump(const TableConstraint& c) {
  switch (c.kind) {
    case TableConstraint::Kind::kPrimaryKey:
      return Named("pk", c.name) + Dump(c.columns) + (c.autoincrement ? " autoinc" : "");
    case TableConstraint::Kind::kUnique:
      return Named("unique", c.name) + Dump(c.columns);
    case TableConstraint::Kind::kCheck:
      return Named("check", c.check.name) + "={" + c.check.expression + "}";
    case TableConstraint::Kind::kForeignKey:
      return Dump(c.foreign_key);
  }
  return "?";
}

// One line per table, column and constraint, "; " between them.
std::string Dump(const CreateTable& t) {
  std::string out = t.temporary ? "temp " : "";
  if (t.if_not_exists) out += "if-not-exists ";
  // Schema and table are joined by a plain dot without quoting, so "my db".[t.x] dumps as my
  // db.t.x.
  out += (t.schema.empty() ? "" : t.schema + ".") + t.name;
  // The options come before the columns and in fixed order, so STRICT, WITHOUT ROWID in the SQL
  // still dumps as without-rowid strict.
  if (t.without_rowid) out += " without-rowid";
  if (t.strict) out += " strict";
  for (const auto& c : t.columns) out += "; " + Dump(c);
  for (const auto& c : t.constraints) out += "; " + Dump(c);
  return out;
}

std::string Dump(const CreateIndex& i) {
  std::string out = i.unique ? "unique " : "";
  if (i.if_not_exists) out += "if-not-exists ";
  out += (i.schema.empty() ? "" : i.schema + ".") + i.name + " on " + i.table + Dump(i.columns);
  // The condition is printed whenever it is present, even if its text were empty, so a partial
  // index never looks like a full one.
  if (i.where) out += " where={" + *i.where + "}";
  return out;
}

// One sample and the dump it must give. The comparison is by content, since the other side is a
// std::string.
struct Case {
  const char* sql;
  const char* dump;
};

// Doubled quote characters collapse to one inside their own style: "c ""d""" becomes c "d".
// Reserved words such as select need quotes, while words like key, desc or rowid work bare. Names
// keep their letter case; the type integer is a standard one and comes out as INTEGER.
TEST(SqlParserTest, NamesInEveryQuotingStyle) {
  const Case cases[] = {
      {"CREATE TABLE \"a b\" (\"c \"\"d\"\"\" INT, [e f] TEXT, `g``h` REAL, 'i''j' BLOB)",
       "a b; col c \"d\" type=INT; col e f type=TEXT; col g`h type=REAL; col i'j type=BLOB"},
      {"CREATE TABLE \"select\" (\"from\", [order], `where`, 'group')",
       "select; col from; col order; col where; col group"},
      {"CREATE TABLE Größe (straße TEXT, \"ñandú ü\" INT)",
       "Größe; col straße type=TEXT; col ñandú ü type=INT"},
      {"CREATE TABLE t (key, desc, replace, action, rowid, left, current_timestamp)",
       "t; col key; col desc; col replace; col action; col rowid; col left; col current_timestamp"},
      {"create table MixedCase (MiXed integer)", "MixedCase; col MiXed type=INTEGER"},
      {"CREATE TEMP TABLE IF NOT EXISTS \"my db\".[t.x] (a)",
       "temp if-not-exists my db.t.x; col a"},
      {"CREATE TEMPORARY TABLE temp.t (a)", "temp temp.t; col a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// The declared type is SQLite's own reading of the type's text, which
// follows characters, not tokens.
TEST(SqlParserTest, DeclaredTypesAreWhatSqliteShows) {
  // A type wrapped in one pair of quotes with none inside loses its first and last characters, so
  // [INTEGER](4) becomes INTEGER](4 and [x] y becomes "x] ". When another quote character follows,
  // reading stops at the closing quote and "VARCHAR"(10) gives VARCHAR. A trailing always is cut
  // off even inside a word: abcdefghijalways gives abcdefghij, and xgeneratedalways loses
  // generated as well, leaving x. Without always behind it, generated stays part of the type, as
  // in int generated. Only a text that equals a standard type is put in upper case.
  const Case cases[] = {
      {"CREATE TABLE t (a VARCHAR ( 50 ), b DECIMAL(10, 2), c UNSIGNED   BIG\nINT, d \"INT\")",
       "t; col a type=VARCHAR ( 50 ); col b type=DECIMAL(10, 2); col c type=UNSIGNED   BIG\nINT; "
       "col d type=INT"},
      {"CREATE TABLE t (a DECIMAL(+10,-2), b 'my type' (3), c INT KEY, d FLOAT(1.5e3))",
       "t; col a type=DECIMAL(+10,-2); col b type=my type; col c type=INT KEY; col d "
       "type=FLOAT(1.5e3)"},
      {"CREATE TABLE t (a /*x*/ int /*y*/ ( /*z*/ 5 ) NOT NULL)",
       "t; col a type=int /*y*/ ( /*z*/ 5 ) not-null"},
      {"CREATE TABLE t (a \"VARCHAR\"(10), b \"my type\"(5), c \"a\"\"b\"(2), d `x` y)",
       "t; col a type=VARCHAR; col b type=my type; col c type=a\"b; col d type=x"},
      {"CREATE TABLE t (a INT /* c */ EGER, b [INTEGER](4), c [x] y, d 'text', e \"Real\")",
       "t; col a type=INT /* c */ EGER; col b type=INTEGER](4; col c type=x] ; col d type=TEXT; "
       "col e type=REAL"},
      {"CREATE TABLE t (a abcdefghijalways, b abcdefghi always, c xgeneratedalways, d int "
       "/*q*/ GENERATED ALWAYS AS (1), e GENERATED ALWAYS AS (2), f abcdefghijalways AS (3))",
       "t; col a type=abcdefghij; col b type=abcdefghi; col c type=x; col d type=int /*q*/ "
       "generated={1}; col e generated={2}; col f type=abcdefghij generated={3}"},
      {"CREATE TABLE t (a int generated as (1), b generated, c int generated always not null, "
       "d generated always int)",
       "t; col a type=int generated generated={1}; col b type=generated; col c type=INT "
       "not-null; col d type=generated always int"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// A constraint name applies to the constraint right after it: in CONSTRAINT x CONSTRAINT y NOT
// NULL CONSTRAINT z no name survives, because NOT NULL has no place for one. A repeated COLLATE or
// DEFAULT replaces the earlier one, while each CHECK is kept. A bare NULL does not undo NOT NULL,
// and ON CONFLICT clauses are accepted without showing in the dump.
TEST(SqlParserTest, ColumnConstraintsInAnyOrder) {
  const Case cases[] = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT)",
       "t; col id type=INTEGER pk autoinc"},
      {"CREATE TABLE t (id INTEGER CONSTRAINT \"PrimaryKey\" PRIMARY KEY DESC ON CONFLICT ABORT "
       "AUTOINCREMENT)",
       "t; col id type=INTEGER pk[PrimaryKey] desc autoinc"},
      {"CREATE TABLE t (a TEXT COLLATE NOCASE DEFAULT 'x' UNIQUE ON CONFLICT REPLACE NOT NULL)",
       "t; col a type=TEXT not-null default='x' unique collate=NOCASE"},
      {"CREATE TABLE t (a NOT NULL ON CONFLICT FAIL NULL CHECK (a > 0) CONSTRAINT \"big\" "
       "CHECK(a<9) PRIMARY KEY ASC)",
       "t; col a not-null check={a > 0} check[big]={a<9} pk"},
      {"CREATE TABLE t (a INT CONSTRAINT x CONSTRAINT y NOT NULL CONSTRAINT z)",
       "t; col a type=INT not-null"},
      {"CREATE TABLE t (a INT GENERATED ALWAYS AS (b * 2) STORED, b, c AS (b || 'x') VIRTUAL, d AS "
       "(1))",
       "t; col a type=INT generated={b * 2} stored; col b; col c generated={b || 'x'}; col d "
       "generated={1}"},
      {"CREATE TABLE t (a COLLATE \"binary\" COLLATE 'rtrim', b DEFAULT 1 DEFAULT 2)",
       "t; col a collate=rtrim; col b default=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// Quotes, signs, inner blanks and outer parentheses all stay, so - 7 keeps its space and (1+2) its
// brackets. Comments before or after a value are outside its text. Parentheses and comment marks
// inside string literals are plain characters and must not end the value early.
TEST(SqlParserTest, DefaultKeepsItsVerbatimText) {
  const Case cases[] = {
      {"CREATE TABLE t (a DEFAULT 'a''b')", "t; col a default='a''b'"},
      {"CREATE TABLE t (a DEFAULT (1+2))", "t; col a default=(1+2)"},
      {"CREATE TABLE t (a DEFAULT -5, b DEFAULT +1.5e3, c DEFAULT - 7, d DEFAULT 0x1F)",
       "t; col a default=-5; col b default=+1.5e3; col c default=- 7; col d default=0x1F"},
      {"CREATE TABLE t (a DEFAULT CURRENT_TIMESTAMP, b DEFAULT NULL, c DEFAULT TRUE, d DEFAULT "
       "x'00ff')",
       "t; col a default=CURRENT_TIMESTAMP; col b default=NULL; col c default=TRUE; col d "
       "default=x'00ff'"},
      {"CREATE TABLE t (a DEFAULT \"abc\", b DEFAULT ( ( 1 ) + (2 * (3)) ) NOT NULL)",
       "t; col a default=\"abc\"; col b not-null default=( ( 1 ) + (2 * (3)) )"},
      {"CREATE TABLE t (a DEFAULT (')' || '--' || '/*'), b DEFAULT ')(')",
       "t; col a default=(')' || '--' || '/*'); col b default=')('"},
      {"CREATE TABLE t (a DEFAULT /* none */ 5 /* after */)", "t; col a default=5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// The outer parentheses and the blanks just inside them are dropped; everything between them is
// kept, comments included. The parenthesis in the line comment must not be counted, or the
// expression would never close.
TEST(SqlParserTest, CheckKeepsTheTextBetweenItsParentheses) {
  const Case cases[] = {
      {"CREATE TABLE t (a CHECK (a IN (1, (2), 3)))", "t; col a check={a IN (1, (2), 3)}"},
      {"CREATE TABLE t (a CHECK ( a <> ')'   AND a <> '--' AND a <> \")\" ))",
       "t; col a check={a <> ')'   AND a <> '--' AND a <> \")\"}"},
      {"CREATE TABLE t (a CHECK (a -- a comment (\n > 0))",
       "t; col a check={a -- a comment (\n > 0}"},
      {"CREATE TABLE t (a, CHECK (a > 0), CONSTRAINT \"name \"\"q\"\"\" CHECK (length(a) > 2) ON "
       "CONFLICT IGNORE)",
       "t; col a; check={a > 0}; check[name \"q\"]={length(a) > 2}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// Nesting is counted, not recursed into, so no depth exhausts the stack.
TEST(SqlParserTest, DeepNestingParses) {
  // CHECK must give back every one of the inner parentheses, since only the pair that belongs to
  // the clause is removed. An index entry must shed all 100000 pairs and come out as the plain
  // column a.
  const std::size_t depth = 100000;
  std::string expression = std::string(depth, '(') + "a" + std::string(depth, ')');
  CreateTable table = ParseCreateTable("CREATE TABLE t (a CHECK (" + expression + "))");
  // This has to be fatal, because the next line indexes into checks without a bounds test.
  ASSERT_EQ(table.columns.at(0).checks.size(), 1u);
  EXPECT_EQ(table.columns[0].checks[0].expression, expression);
  CreateIndex index = ParseCreateIndex("CREATE INDEX i ON t (" + expression + ")");
  EXPECT_EQ(index.columns.at(0).name, "a");
}

// Commas between table constraints are optional, and a CONSTRAINT name followed by a comma is
// forgotten. Parentheses are shed only when one pair encloses the whole entry: ((a)) becomes the
// column a, but (a) + (b) stays an expression although it starts and ends with a parenthesis.
TEST(SqlParserTest, TableConstraintsNamedOrNotInAnyOrder) {
  const Case cases[] = {
      {"CREATE TABLE t (a, b, CONSTRAINT \"PrimaryKey\" PRIMARY KEY (a, b DESC), UNIQUE (b COLLATE "
       "NOCASE))",
       "t; col a; col b; pk[PrimaryKey](a,b desc); unique(b collate=NOCASE)"},
      {"CREATE TABLE t (a, b, UNIQUE (a) PRIMARY KEY (b) CHECK (a<>b) CONSTRAINT u UNIQUE (b, a))",
       "t; col a; col b; unique(a); pk(b); check={a<>b}; unique[u](b,a)"},
      {"CREATE TABLE t (id INTEGER, PRIMARY KEY (id AUTOINCREMENT) ON CONFLICT ROLLBACK)",
       "t; col id type=INTEGER; pk(id) autoinc"},
      {"CREATE TABLE t (a, CONSTRAINT dropped, UNIQUE ('a'), PRIMARY KEY ([a] ASC))",
       "t; col a; unique(a); pk(a)"},
      {"CREATE TABLE t (a, b, UNIQUE (lower(a), (b), (a + 1) DESC, a COLLATE nocase ASC))",
       "t; col a; col b; unique({lower(a)},b,{(a + 1)} desc,a collate=nocase)"},
      {"CREATE TABLE t (a, b, UNIQUE (((a)), (a) + (b), ((a)) + 1))",
       "t; col a; col b; unique(a,{(a) + (b)},{((a)) + 1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// A column-level REFERENCES gets its own column as the child side. When a column has two, the
// first stays on the column and the later one becomes a table constraint, so it is dumped after
// the last column. MATCH and ON INSERT are read but leave no trace. Only DEFERRABLE INITIALLY
// DEFERRED counts as deferred; with NOT in front, or with IMMEDIATE, it does not.
TEST(SqlParserTest, ForeignKeysWithActionsAndDeferral) {
  const Case cases[] = {
      {"CREATE TABLE c (p, q, CONSTRAINT \"rel one\" FOREIGN KEY (p, q) REFERENCES \"par ent\" (x, "
       "y) "
       "ON DELETE CASCADE ON UPDATE SET NULL)",
       "c; col p; col q; fk[rel one](p,q)->par ent(x,y) del=CASCADE upd=SET NULL"},
      {"CREATE TABLE c (p, FOREIGN KEY (p) REFERENCES t MATCH FULL ON UPDATE NO ACTION ON DELETE "
       "SET DEFAULT "
       "DEFERRABLE INITIALLY DEFERRED)",
       "c; col p; fk(p)->t del=SET DEFAULT upd=NO ACTION deferred"},
      {"CREATE TABLE c (p, FOREIGN KEY (p) REFERENCES t ON INSERT RESTRICT ON DELETE RESTRICT NOT "
       "DEFERRABLE "
       "INITIALLY DEFERRED, FOREIGN KEY (p) REFERENCES u DEFERRABLE INITIALLY IMMEDIATE)",
       "c; col p; fk(p)->t del=RESTRICT; fk(p)->u"},
      {"CREATE TABLE c (p INT CONSTRAINT r REFERENCES t (id) ON DELETE CASCADE DEFERRABLE "
       "INITIALLY DEFERRED NOT NULL)",
       "c; col p type=INT not-null fk[r](p)->t(id) del=CASCADE deferred"},
      {"CREATE TABLE c (p REFERENCES t REFERENCES u (v) NOT DEFERRABLE, q)",
       "c; col p fk(p)->t; col q; fk(p)->u(v)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// Options are comma-separated, in either order and any letter case. A final semicolon and a
// trailing comment are allowed after them.
TEST(SqlParserTest, TableOptionsAndStatementEnd) {
  const Case cases[] = {
      {"CREATE TABLE t (a PRIMARY KEY) WITHOUT ROWID", "t without-rowid; col a pk"},
      {"CREATE TABLE t (a INT PRIMARY KEY) STRICT, without rowid;",
       "t without-rowid strict; col a type=INT pk"},
      {"CREATE TABLE t (a INT) WITHOUT ROWID , STRICT ; -- done",
       "t without-rowid strict; col a type=INT"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateTable(c.sql)), c.dump) << c.sql;
}

// The WHERE text ends before the statement's semicolon, but the semicolon inside ';' belongs to
// the literal and stays. A bare desc in a column's place is a name; after an entry it is the sort
// direction.
TEST(SqlParserTest, Indexes) {
  const Case cases[] = {
      {"CREATE INDEX \"i x\" ON \"t y\" (\"a\" DESC, [b], `c` COLLATE NOCASE, 'd')",
       "i x on t y(a desc,b,c collate=NOCASE,d)"},
      {"create unique index if not exists main.i on t (lower(a), a + b desc, desc)",
       "unique if-not-exists main.i on t({lower(a)},{a + b} desc,desc)"},
      {"CREATE INDEX i ON t (a) WHERE a IS NOT NULL AND b <> ';' ;",
       "i on t(a) where={a IS NOT NULL AND b <> ';'}"},
      {"CREATE INDEX i ON t (a) WHERE (a > 0) -- trailing", "i on t(a) where={(a > 0)}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dump(ParseCreateIndex(c.sql)), c.dump) << c.sql;
}

// Rebuilds sql with separator between every two tokens.
std::string Respaced(std::string_view sql, std::string_view separator) {
  // The separator goes between tokens only, not before the first or after the last. The rebuilt
  // text parses the same only if token.text still carries its quotes, as 'x' and "t" need them.
  std::string out;
  for (const Token& token : Tokenize(sql)) {
    // The end token closes the list and is not part of the statement, so no separator may be added
    // for it.
    if (token.kind == TokenKind::kEnd) break;
    if (!out.empty()) out += separator;
    out += token.text;
  }
  return out;
}

// Works through text from left to right and never rescans what it has inserted. The from argument
// must not be empty: an empty match at position 0 would not shorten text and the loop would not
// end.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
    out += text.substr(0, at);
    out += to;
    // Dropping the consumed part lets the next find start from 0; whatever is left after the last
    // match is appended on return.
    text.remove_prefix(at + from.size());
  }
  return out += text;
}

// Comments anywhere change nothing but the verbatim texts that contain them.
TEST(SqlParserTest, CommentsBetweenEveryToken) {
  const char* statements[] = {
      "CREATE TEMP TABLE IF NOT EXISTS main.\"t\" (id INTEGER CONSTRAINT pk PRIMARY KEY DESC ON "
      "CONFLICT "
      "FAIL AUTOINCREMENT, a VARCHAR(10, 2) NOT NULL DEFAULT -5 CHECK (a > (0)) COLLATE nocase "
      "REFERENCES p (x) ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED, b AS (a || 'x') STORED, "
      "CONSTRAINT u UNIQUE (a COLLATE binary DESC, lower(b)), CHECK (b <> ''), FOREIGN KEY (a, b) "
      "REFERENCES q (y, z) MATCH SIMPLE ON UPDATE CASCADE) WITHOUT ROWID, STRICT;",
      "CREATE UNIQUE INDEX IF NOT EXISTS main.i ON t (a DESC, lower(b) COLLATE nocase) WHERE a > "
      "0;",
  };
  // The line comment needs its newline, or it would swallow the rest of the statement.
  for (std::string_view separator : {"/* c */", " -- c\n"}) {
    // The plain version is respaced too, with one blank at the same places. Verbatim texts such as
    // VARCHAR ( 10 , 2 ) then differ from the commented ones only in the separator.
    std::string plain = Respaced(statements[0], " ");
    std::string commented = Respaced(statements[0], separator);
    // The replacement is done on the dump, not on the SQL, so the parser really sees the comments.
    // Separators left inside types, expressions and defaults turn into blanks and must then match
    // exactly.
    EXPECT_EQ(ReplaceAll(Dump(ParseCreateTable(commented)), separator, " "),
              Dump(ParseCreateTable(plain)));
    plain = Respaced(statements[1], " ");
    commented = Respaced(statements[1], separator);
    EXPECT_EQ(ReplaceAll(Dump(ParseCreateIndex(commented)), separator, " "),
              Dump(ParseCreateIndex(plain)));
  }
}

// The description is a fragment to be found in the message, so a case can give the full position
// or just the part about what was expected.
struct ErrorCase {
  const char* sql;
  const char* description;
};

// Passes only if the chosen parser throws an Error with number 3000 whose description contains the
// fragment. The parsed result is dropped, since a normal return is already a failure.
void ExpectSyntaxError(const ErrorCase& c, bool index) {
  try {
    if (index) {
      ParseCreateIndex(c.sql);
    } else {
      ParseCreateTable(c.sql);
    }
    ADD_FAILURE() << c.sql << " was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 3000) << c.sql;
    EXPECT_NE(e.description().find(c.description), std::string::npos) << e.description();
  }
}

// Lines and columns count from 1: in CREATE TABLE t () the closing parenthesis is the 17th
// character, and at the end of the text the column is one past the last character. After the first
// table constraint, a column definition is no longer accepted, which is why a stray b or a
// trailing comma there asks for a table constraint instead of a column name.
TEST(SqlParserTest, MalformedTablesFailWithPositionAndWhatWasExpected) {
  const ErrorCase cases[] = {
      {"", "line 1, column 1: expected CREATE, found the end of the text"},
      {"CREATE VIEW v AS SELECT 1", "column 8: expected TABLE, found \"VIEW\""},
      {"CREATE TABLE t AS SELECT 1",
       "column 16: CREATE TABLE ... AS SELECT has no column definitions"},
      {"CREATE TABLE t", "column 15: expected \"(\", found the end of the text"},
      {"CREATE TABLE t ()", "column 17: expected a column name, found \")\""},
      {"CREATE TABLE t (PRIMARY KEY (a))", "expected a column name, found \"PRIMARY\""},
      {"CREATE TABLE t (select INT)", "expected a column name, found \"select\""},
      {"CREATE TABLE t (a INT,)", "column 23: expected a column name, found \")\""},
      {"CREATE TABLE t (a INT(10) UNSIGNED)",
       "expected a column constraint, \",\" or \")\", found \"UNSIGNED\""},
      {"CREATE TABLE t (a VARCHAR(max))", "expected a number, found \"max\""},
      {"CREATE TABLE t (a CHECK ())", "expected a CHECK expression, found \")\""},
      {"CREATE TABLE t (a CHECK (a > (0)", "expected \")\", found the end of the text"},
      {"CREATE TABLE t (a CHECK (a; b))", "expected \")\", found \";\""},
      {"CREATE TABLE t (a DEFAULT)", "expected a DEFAULT value, found \")\""},
      {"CREATE TABLE t (a DEFAULT -x)", "expected a DEFAULT value, found \"x\""},
      {"CREATE TABLE t (a NOT UNIQUE)", "expected NULL or DEFERRABLE, found \"UNIQUE\""},
      {"CREATE TABLE t (a PRIMARY KEY ON CONFLICT NOTHING)",
       "expected ROLLBACK, ABORT, FAIL, IGNORE or REPLACE"},
      {"CREATE TABLE t (a REFERENCES p ON DELETE DROP)",
       "expected CASCADE, RESTRICT, SET NULL, SET DEFAULT"},
      {"CREATE TABLE t (a, PRIMARY KEY (a),)", "expected a table constraint, found \")\""},
      {"CREATE TABLE t (a, PRIMARY KEY (a), b)", "expected a table constraint, found \"b\""},
      {"CREATE TABLE t (a, UNIQUE ())", "expected a column name or expression, found \")\""},
      {"CREATE TABLE t (a, FOREIGN KEY (a) REFERENCES)",
       "expected the name of the referenced table"},
      {"CREATE TABLE t (a) WITHOUT", "expected ROWID, found the end of the text"},
      {"CREATE TABLE t (a) WITHOUT ROWID STRICT",
       "expected the end of the statement, found \"STRICT\""},
      {"CREATE TABLE t (a); CREATE TABLE u (b)",
       "expected the end of the statement, found \"CREATE\""},
      {"CREATE TABLE t (a 'open)", "unterminated quoted text"},
      {"CREATE TABLE t (\n  a INT,\n  b ??? )", "line 3, column 5: expected a column constraint"},
  };
  for (const auto& c : cases) ExpectSyntaxError(c, false);
}

// Both entry points check the kind of statement, so a CREATE TABLE given to the index parser fails
// at the word TABLE.
TEST(SqlParserTest, MalformedIndexesFailWithPositionAndWhatWasExpected) {
  const ErrorCase cases[] = {
      {"CREATE TABLE t (a)", "column 8: expected INDEX, found \"TABLE\""},
      {"CREATE INDEX i t (a)", "expected ON, found \"t\""},
      {"CREATE INDEX i ON t", "expected \"(\", found the end of the text"},
      {"CREATE INDEX i ON t (a,)", "expected a column name or expression, found \")\""},
      {"CREATE INDEX i ON t (a) WHERE", "expected a WHERE condition, found the end of the text"},
      {"CREATE INDEX i ON t (a) WHERE a > 0)", "expected the end of the statement, found \")\""},
      {"CREATE INDEX i ON t (a COLLATE 5)", "expected a collation name, found \"5\""},
  };
  for (const auto& c : cases) ExpectSyntaxError(c, true);
}

// A file made by the sqlite3 shell: every definition it holds must read as
// SQLite itself reports it through its pragmas.
constexpr const char* kSchema = R"sql(
CREATE TABLE "par ent" (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT UNIQUE, x, y,
  UNIQUE (x, y));
CREATE TABLE [Order Lines] ( -- made by hand
  "line ""no""" INTEGER NOT NULL  DEFAULT  -5 ,
  `qty` DECIMAL ( 10 , 2 ) CONSTRAINT "Quantity must be positive" CHECK ( qty > 0 AND qty <> ')' ),
  'note' VARCHAR(50) DEFAULT 'a''b -- not a comment' COLLATE NOCASE,
  parent INT CONSTRAINT fk_parent REFERENCES "par ent" (id) ON DELETE CASCADE ON UPDATE SET NULL,
  added DATETIME DEFAULT CURRENT_TIMESTAMP, /* a comment */ total AS (qty * 2) STORED,
  key UNSIGNED BIG INT DEFAULT (1 + (2 * 3)) NULL, x_code TEXT,
  CONSTRAINT "PrimaryKey" PRIMARY KEY ("line ""no""" DESC, qty),
  FOREIGN KEY (x_code) REFERENCES "par ent" (code) DEFERRABLE INITIALLY DEFERRED
);
CREATE TABLE Größe (straße TEXT PRIMARY KEY, "ñ" REAL DEFAULT 1.5e3) WITHOUT ROWID;
CREATE TABLE strict_t (a INTEGER, b TEXT NOT NULL, PRIMARY KEY (a AUTOINCREMENT)) STRICT;
CREATE TABLE plain(a,b,c);
CREATE TABLE odd_types (a "VARCHAR"(10), b 'my type' (5), c INT /* c */ EGER, d [INTEGER](4),
  e [x] y, f abcdefghijalways, g int -- to the line's end
  ( 3 ), h real GENERATED ALWAYS AS (1), i "INTEGER"(5) PRIMARY KEY);
CREATE TABLE c2 (p, q, FOREIGN KEY (p, q) REFERENCES "par ent" (x, y) ON DELETE SET DEFAULT,
  FOREIGN KEY (p) REFERENCES plain ON UPDATE RESTRICT);
CREATE INDEX "idx lines" ON [Order Lines] ("note" COLLATE BINARY DESC, parent);
CREATE UNIQUE INDEX idx_expr ON plain (lower(a), b + c DESC, 'c') WHERE a IS NOT NULL AND b <> ')';
CREATE INDEX idx_size ON Größe ("ñ");
)sql";

std::string Lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // outside ASCII can have as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string OrEmpty(const Statement& row, int column) {
  return row.IsNull(column) ? std::string() : row.Text(column);
}

// SQLite reports a DEFAULT (expr) without the parentheses the parse keeps.
std::string DefaultAsReported(const std::optional<std::string>& text) {
  // The same marker stands in for a null dflt_value in CheckColumns, so a missing default cannot
  // be confused with an empty text.
  if (!text) return "<none>";
  bool expression = text->starts_with('(') && text->ends_with(')');
  // Only the outermost pair goes: (1 + (2 * 3)) becomes 1 + (2 * 3). Literals such as -5 or a
  // quoted string pass through unchanged.
  return expression ? text->substr(1, text->size() - 2) : *text;
}

class SchemaFileTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so this builds the database anew each
  // time. A failed assertion here keeps the test body from running.
  void SetUp() override {
    std::string script = dir_.File("schema.sql");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the shell reads it.
    std::ofstream(script) << kSchema;
    // With -bail the shell stops at the first SQL error and exits with a failure, so a partly
    // built schema is caught by the check below.
    std::string command = "sqlite3 -bail '" + dir_.File("shell.db") + "' < '" + script + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    db_ = Connection::Open(dir_.File("shell.db"), OpenMode::kReadOnly);
  }

  // Returns name and stored SQL for each entry of the given type. Indexes that SQLite creates by
  // itself for UNIQUE and PRIMARY KEY have a null sql and are left out, as there is nothing to
  // parse.
  std::vector<std::pair<std::string, std::string>> Definitions(const char* type) {
    std::vector<std::pair<std::string, std::string>> out;
    auto rows =
        db_->Prepare("SELECT name, sql FROM sqlite_schema WHERE type = ?1 AND sql IS NOT NULL");
    rows.BindText(1, type);
    while (rows.Step()) out.emplace_back(rows.Text(0), rows.Text(1));
    return out;
  }

  // An unknown name gives an empty string, which the parsers then reject as a statement without
  // CREATE.
  std::string Definition(const std::string& name) {
    auto row = db_->Prepare("SELECT sql FROM sqlite_schema WHERE name = ?1");
    row.BindText(1, name);
    return row.Step() ? row.Text(0) : std::string();
  }

  void CheckColumns(const CreateTable& table) {
    // Key columns in key order, from column flags or from the table constraint. A table can have
    // just one primary key, so only one of the two loops adds names.
    std::vector<std::string> key;
    for (const auto& column : table.columns) {
      if (column.primary_key) key.push_back(column.name);
    }
    for (const auto& constraint : table.constraints) {
      if (constraint.kind != TableConstraint::Kind::kPrimaryKey) continue;
      for (const auto& column : constraint.columns) key.push_back(column.name);
    }
    // The xinfo form is used because plain table_info leaves out generated columns such as total.
    // The word notnull is quoted because it is an SQL keyword.
    auto info =
        db_->Prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1)");
    info.BindText(1, table.name);
    std::size_t i = 0;
    for (; info.Step(); ++i) {
      // Guards the indexing below when SQLite reports more columns than were parsed; the count
      // check after the loop catches the opposite case.
      ASSERT_LT(i, table.columns.size()) << table.name;
      const ColumnDef& column = table.columns[i];
      EXPECT_EQ(column.name, info.Text(0));
      EXPECT_EQ(column.declared_type, info.Text(1)) << column.name;
      int64_t pk = info.Int(4);
      // SQLite makes every key column of a table without rowid NOT NULL.
      EXPECT_EQ(column.not_null || (table.without_rowid && pk > 0), info.Int(2) != 0)
          << column.name;
      EXPECT_EQ(DefaultAsReported(column.default_text), info.IsNull(3) ? "<none>" : info.Text(3))
          << column.name;
      // SQLite's pk is the column's place in the key counted from 1, and 0 for other columns. In
      // Order Lines, qty has pk 2 and must be key[1], although the key's order is given by the
      // constraint and not by the table. A parsed key that is too short makes at throw.
      EXPECT_EQ(pk == 0 ? "" : key.at(static_cast<std::size_t>(pk - 1)),
                pk == 0 ? "" : column.name);
    }
    EXPECT_EQ(i, table.columns.size()) << table.name;
  }

  void CheckForeignKeys(const CreateTable& table) {
    std::vector<std::string> parsed;
    auto add = [&parsed](const ForeignKey& key) {
      for (std::size_t i = 0; i < key.columns.size(); ++i) {
        parsed.push_back(key.foreign_table + "|" + key.columns[i] + "|" +
                         (key.foreign_columns.empty() ? "" : key.foreign_columns[i]) + "|" +
                         (key.on_update.empty() ? "NO ACTION" : key.on_update) + "|" +
                         (key.on_delete.empty() ? "NO ACTION" : key.on_delete));
      }
    };
    for (const auto& column : table.columns) {
      if (column.references) add(*column.references);
    }
    for (const auto& constraint : table.constraints) {
      if (constraint.kind == TableConstraint::Kind::kForeignKey) add(constraint.foreign_key);
    }
    std::vector<std::string> reported;
    auto list = db_->Prepare(
        "SELECT \"table\", \"from\", \"to\", on_update, on_delete FROM "
        "pragma_foreign_key_list(?1)");
    list.BindText(1, table.name);
    while (list.Step()) {
      reported.push_back(list.Text(0) + "|" + list.Text(1) + "|" + OrEmpty(list, 2) + "|" +
                         list.Text(3) + "|" + list.Text(4));
    }
    std::sort(parsed.begin(), parsed.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(parsed, reported) << table.name;
  }

  void CheckIndex(const CreateIndex& index) {
    auto list =
        db_->Prepare("SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2");
    list.BindText(1, index.table);
    list.BindText(2, index.name);
    // Fatal, because the next two lines read from the row this step fetched.
    ASSERT_TRUE(list.Step()) << index.name;
    EXPECT_EQ(index.unique, list.Int(0) != 0);
    EXPECT_EQ(index.where.has_value(), list.Int(1) != 0);
    // Filtering on key = 1 leaves out the extra columns SQLite stores in an index to find the
    // table row, which the statement does not mention.
    auto info =
        db_->Prepare("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key = 1");
    info.BindText(1, index.name);
    std::size_t i = 0;
    for (; info.Step(); ++i) {
      ASSERT_LT(i, index.columns.size()) << index.name;
      const IndexedColumn& column = index.columns[i];
      EXPECT_EQ(column.name, OrEmpty(info, 0)) << index.name << " " << i;
      // SQLite has a null name exactly for expression entries. In idx_expr that is true of
      // lower(a) and b + c, while 'c' must be read as the column c.
      EXPECT_EQ(column.expression.empty(), !info.IsNull(0)) << index.name << " " << i;
      EXPECT_EQ(column.descending, info.Int(1) != 0) << index.name << " " << i;
      // Collation names are compared without regard to case. An entry without COLLATE takes over
      // its column's collation, so BINARY is the right default only while such columns declare
      // none. Indexing note without COLLATE would be reported as NOCASE and fail here.
      EXPECT_EQ(Lower(column.collate.empty() ? "BINARY" : column.collate), Lower(info.Text(2)));
    }
    EXPECT_EQ(i, index.columns.size()) << index.name;
  }

  // Declared before db_, so the connection is destroyed first and the directory object afterwards.
  testing::TempDir dir_;
  std::unique_ptr<Connection> db_;
};

TEST_F(SchemaFileTest, EveryTableReadsAsSqliteReportsIt) {
  auto tables = Definitions("table");
  // SQLite adds sqlite_sequence because of the AUTOINCREMENT keys. Adding a table to kSchema means
  // raising this count.
  ASSERT_EQ(tables.size(), 8u);  // the seven above and sqlite_sequence
  for (const auto& [name, sql] : tables) {
    CreateTable table = ParseCreateTable(sql);
    EXPECT_EQ(table.name, name);
    CheckColumns(table);
    CheckForeignKeys(table);
  }
}

TEST_F(SchemaFileTest, EveryIndexReadsAsSqliteReportsIt) {
  auto indexes = Definitions("index");
  // Only the indexes written in kSchema count; a wrong number would otherwise let the loop pass
  // over fewer definitions unnoticed.
  ASSERT_EQ(indexes.size(), 3u);
  for (const auto& [name, sql] : indexes) {
    CreateIndex index = ParseCreateIndex(sql);
    EXPECT_EQ(index.name, name);
    CheckIndex(index);
  }
}

TEST_F(SchemaFileTest, VerbatimTextsAreTheStoredOnes) {
  CreateTable lines = ParseCreateTable(Definition("Order Lines"));
  ASSERT_EQ(lines.columns.at(1).checks.size(), 1u);
  EXPECT_EQ(lines.columns[1].checks[0].name, "Quantity must be positive");
  EXPECT_EQ(lines.columns[1].checks[0].expression, "qty > 0 AND qty <> ')'");
  // With value_or a missing expression becomes a plain mismatch instead of a read from an empty
  // optional.
  EXPECT_EQ(lines.columns[5].generated.value_or(""), "qty * 2");
  EXPECT_TRUE(lines.columns[5].generated_stored);
  EXPECT_EQ(lines.constraints.at(0).name, "PrimaryKey");
  EXPECT_TRUE(lines.constraints.at(1).foreign_key.deferred);
  CreateIndex expr = ParseCreateIndex(Definition("idx_expr"));
  EXPECT_EQ(expr.where.value_or(""), "a IS NOT NULL AND b <> ')'");
  // The sort direction is not part of the expression, so the text ends before DESC.
  EXPECT_EQ(expr.columns.at(1).expression, "b + c");
}

}  // namespace
}  // namespace dbupdate::dao::sql
