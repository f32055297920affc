/*
 * Runs each spelling of a column type through SqliteTypeText, TypeWords and StandardType and
 * compares the three answers with the row's. The answers part ways on purpose: "integer" comes
 * back as INTEGER from the first, in its written case from the second, and as a standard type from
 * the third. An empty last column means that SQLite does not take the text for a standard type.
 */
#include "dao/sql/type_text.h"

#include <gtest/gtest.h>

namespace dbupdate::dao::sql {
namespace {

struct TypeCase {
  const char* written;
  const char* sqlite;    // as PRAGMA table_xinfo shows it
  const char* words;     // what the type map reads
  const char* standard;  // what STRICT and the rowid see
};

// Each row was checked against the sqlite3 shell's table_xinfo.
TEST(TypeTextTest, TypesReadAsSqliteReadsThem) {
  // Neighbouring rows often differ in one detail: 'INTEGER' alone is the standard type, while
  // "INTEGER"(5) shows the same text but is not standard.
  const TypeCase cases[] = {
      {"integer", "INTEGER", "integer", "INTEGER"},
      {"VARCHAR ( 50 )", "VARCHAR ( 50 )", "VARCHAR(50)", ""},
      {"NUMERIC ( 10 , 2 )", "NUMERIC ( 10 , 2 )", "NUMERIC(10,2)", ""},
      {"UNSIGNED   BIG\nINT", "UNSIGNED   BIG\nINT", "UNSIGNED BIG INT", ""},
      {"\"VARCHAR\"(10)", "VARCHAR", "VARCHAR", ""},
      {"\"my type\"(5)", "my type", "my type", ""},
      {"'my type' (3)", "my type", "my type", ""},
      {"\"a\"\"b\"(2)", "a\"b", "a\"b", ""},
      {"\"INTEGER\"(5)", "INTEGER", "INTEGER", ""},
      {"'INTEGER'", "INTEGER", "INTEGER", "INTEGER"},
      {"[text]", "TEXT", "TEXT", "TEXT"},
      {"[INTEGER](4)", "INTEGER](4", "INTEGER](4", ""},
      {"[x] y", "x] ", "x] ", ""},
      {"VARCHAR \"x\"(3)", "VARCHAR \"x\"(3)", "VARCHAR x(3)", ""},
      {"INT /* c */ EGER", "INT /* c */ EGER", "INT EGER", ""},
      {"int /*y*/ ( /*z*/ 5 )", "int /*y*/ ( /*z*/ 5 )", "int(5)", ""},
      {"INT EGER", "INT EGER", "INT EGER", ""},
      {"abcdefghijalways", "abcdefghij", "abcdefghij", ""},
      {"abcdefghi always", "abcdefghi", "abcdefghi", ""},
      {"xgeneratedalways", "x", "x", ""},
      {"int generated always", "INT", "int", "INT"},
      {"int /*q*/ GENERATED ALWAYS", "int /*q*/", "int", ""},
      {"GENERATED ALWAYS", "", "", ""},
      {"always", "always", "always", ""},
      {"\"\"", "", "", ""},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide those after it.
  for (const auto& c : cases) {
    EXPECT_EQ(SqliteTypeText(c.written), c.sqlite) << c.written;
    EXPECT_EQ(TypeWords(c.written), c.words) << c.written;
    EXPECT_EQ(StandardType(c.written), c.standard) << c.written;
  }
}

}  // namespace
}  // namespace dbupdate::dao::sql
