/*
 * Checks the tokenizer through tables of inputs and, for reserved words, against the linked SQLite
 * library. Describe turns a token list into one string of kind letters and source texts, so a
 * whole split can be compared at once. Other tests check offsets, unquoting and keyword matching
 * on single tokens, and the error table checks the position and message that a refused text
 * reports. Only the reserved word test needs a database, which it creates in a temporary
 * directory.
 */
#include "dao/sql/sql_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao/storage/connection.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::dao::sql {
namespace {

// Kind letters: w word, q quoted name, s string, b blob, n number, v variable, o operator.
char KindLetter(TokenKind kind) {
  switch (kind) {
    case TokenKind::kWord:
      return 'w';
    case TokenKind::kQuotedName:
      return 'q';
    case TokenKind::kString:
      return 's';
    case TokenKind::kBlob:
      return 'b';
    case TokenKind::kNumber:
      return 'n';
    case TokenKind::kVariable:
      return 'v';
    case TokenKind::kOperator:
      return 'o';
    case TokenKind::kEnd:
      return 'e';
  }
  return '?';
}

// "kind:text" for each token but the end, joined by blanks.
std::string Describe(std::string_view sql) {
  std::string out;
  // The token texts point into sql, which outlives this loop; each is copied into out.
  for (const Token& token : Tokenize(sql)) {
    if (token.kind == TokenKind::kEnd) break;
    if (!out.empty()) out += ' ';
    out += KindLetter(token.kind);
    out += ':';
    out += token.text;
  }
  return out;
}

struct TokenCase {
  const char* sql;
  const char* tokens;
};

TEST(SqlTokenizerTest, SplitsByTheRulesOfSqlite) {
  // Quotes inside comments and comment marks inside quotes check that whichever opens first
  // decides how the rest is read. The inputs without tokens must give an empty string, as the end
  // token is left out.
  const TokenCase cases[] = {
      {"CREATE table t", "w:CREATE w:table w:t"},
      {"\"a b\" [c d] `e` 'f'", "q:\"a b\" q:[c d] q:`e` s:'f'"},
      {"\"a\"\"b\" 'it''s' `x``y` [a\"b]", "q:\"a\"\"b\" s:'it''s' q:`x``y` q:[a\"b]"},
      {"x'0aFF' X'' xy", "b:x'0aFF' b:X'' w:xy"},
      {"12 1.5 .5 1e10 2.5E-3 7e+2 0x1F 0XaB 1_000 5.",
       "n:12 n:1.5 n:.5 n:1e10 n:2.5E-3 "
       "n:7e+2 n:0x1F n:0XaB n:1_000 n:5."},
      {"a-b a->b a->>b a||b a<=b a<>b a!=b a==b a<<b a>>b",
       "w:a o:- w:b w:a o:-> w:b w:a o:->> w:b w:a o:|| w:b w:a o:<= w:b w:a o:<> w:b "
       "w:a o:!= w:b w:a o:== w:b w:a o:<< w:b w:a o:>> w:b"},
      {"(a,b);~c%d&e|f*g/h.i+j=k",
       "o:( w:a o:, w:b o:) o:; o:~ w:c o:% w:d o:& w:e o:| w:f "
       "o:* w:g o:/ w:h o:. w:i o:+ w:j o:= w:k"},
      {"a -- to the end ) of the line\nb /* ) ' \" */ c -- last", "w:a w:b w:c"},
      {"a /* left open at the end", "w:a"},
      {"ñandú $x a$b _u", "w:ñandú v:$x w:a$b w:_u"},
      {"?1 ? :name @v", "v:?1 v:? v::name v:@v"},
      {"'a -- b' 'c /* d' '(' \")\"", "s:'a -- b' s:'c /* d' s:'(' q:\")\""},
      {"", ""},
      {" \t\r\n\f", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.sql), c.tokens) << c.sql;
}

TEST(SqlTokenizerTest, OffsetsSliceTheSourceText) {
  std::string sql = "CREATE /* c */ TABLE\n\"x y\"";
  auto tokens = Tokenize(sql);
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(sql.substr(tokens[1].begin, tokens[1].end - tokens[1].begin), "TABLE");
  // CREATE, the comment, TABLE, two blanks and the line break take 6 + 7 + 5 + 2 + 1 = 21 bytes,
  // so the quoted name starts at 21.
  EXPECT_EQ(tokens[2].begin, 21u);
  EXPECT_EQ(tokens[2].end, sql.size());
  EXPECT_EQ(tokens[3].kind, TokenKind::kEnd);
  EXPECT_EQ(tokens[3].begin, sql.size());
}

struct UnquoteCase {
  const char* sql;
  const char* name;
};

TEST(SqlTokenizerTest, UnquoteGivesTheNameEachStyleStandsFor) {
  const UnquoteCase cases[] = {
      {"\"a \"\"b\"\" c\"", "a \"b\" c"},
      {"[a ]", "a "},
      {"[a\"\"b]", "a\"\"b"},
      {"`a``b`", "a`b"},
      {"'O''Brien'", "O'Brien"},
      {"\"\"", ""},
      {"plain", "plain"},
      {"\"select\"", "select"},
      {"'ñ'", "ñ"},
  };
  // The token list is a temporary, but its texts view the literal in c.sql and Unquote returns its
  // own string.
  for (const auto& c : cases) EXPECT_EQ(Unquote(Tokenize(c.sql)[0]), c.name) << c.sql;
}

TEST(SqlTokenizerTest, KeywordsMatchInAnyCaseOnlyAsBareWords) {
  EXPECT_TRUE(IsKeyword(Tokenize("pRiMaRy")[0], "PRIMARY"));
  EXPECT_FALSE(IsKeyword(Tokenize("\"PRIMARY\"")[0], "PRIMARY"));
  EXPECT_FALSE(IsKeyword(Tokenize("PRIMARYX")[0], "PRIMARY"));
  EXPECT_TRUE(IsReserved(Tokenize("select")[0]));
  EXPECT_FALSE(IsReserved(Tokenize("[select]")[0]));
  // KEY is a keyword that SQLite also accepts as a name, so it must stay out of the reserved list.
  EXPECT_FALSE(IsReserved(Tokenize("key")[0]));
}

// SQLite itself decides which keywords may name a column; ask it about each.
TEST(SqlTokenizerTest, ReservedWordsAreExactlyThoseSqliteRefusesAsNames) {
  testing::TempDir dir;
  auto db = Connection::Open(dir.File("k.db"), OpenMode::kCreate);
  for (int i = 0; i < sqlite3_keyword_count(); ++i) {
    const char* name = nullptr;
    int size = 0;
    ASSERT_EQ(sqlite3_keyword_name(i, &name, &size), SQLITE_OK);
    // SQLite does not end the keyword with a NUL, so the string must be built from the reported
    // size.
    std::string keyword(name, static_cast<std::size_t>(size));
    bool accepted = true;
    try {
      // The keyword is used unquoted as a column name, so a refusal shows up as an Error. Dropping
      // t frees its name for the next accepted keyword.
      db->Exec("CREATE TEMP TABLE t (" + keyword + " INT); DROP TABLE t");
    } catch (const Error&) {
      accepted = false;
    }
    // Comparing for equality catches both a keyword missing from the reserved list and one listed
    // without need.
    EXPECT_EQ(IsReserved(Tokenize(keyword)[0]), !accepted) << keyword;
  }
}

struct ErrorCase {
  const char* sql;
  const char* description;
};

TEST(SqlTokenizerTest, TextSqliteRefusesFailsWithItsPosition) {
  const ErrorCase cases[] = {
      {"a 'open", "line 1, column 3: unterminated quoted text starting with '"},
      {"a\n  \"open", "line 2, column 3: unterminated quoted text starting with \""},
      {"[open", "line 1, column 1: unterminated [name]"},
      {"`open", "line 1, column 1: unterminated quoted text starting with `"},
      {"x'ABC'", "line 1, column 1: malformed blob literal"},
      {"x'GG'", "line 1, column 1: malformed blob literal"},
      {"ñ 12abc", "line 1, column 3: malformed number"},
      {"0x", "line 1, column 1: malformed number"},
      {"1__0", "line 1, column 1: malformed number"},
      {"a ! b", "line 1, column 3: unexpected character \"!\""},
      {"a : b", "line 1, column 3: malformed parameter name"},
  };
  for (const auto& c : cases) {
    try {
      Tokenize(c.sql);
      // Reached only when Tokenize returns, so an input that is wrongly accepted fails the test
      // instead of passing unnoticed.
      ADD_FAILURE() << c.sql << " was accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), kSyntaxError) << c.sql;
      // Looks for a part of the description, because the full text has a fixed lead-in and some
      // cases give only the start of the message.
      EXPECT_NE(e.description().find(c.description), std::string::npos) << e.description();
    }
  }
}

}  // namespace
}  // namespace dbupdate::dao::sql
