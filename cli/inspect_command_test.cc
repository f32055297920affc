/*
 * Runs the real inspect command on databases made on the spot and judges what it prints. The JSON
 * tests check one small document whole and others by parts, and one uses names that are not valid
 * UTF-8. The SQL tests play the printed script into a second file and compare the two, once as
 * SQLite describes them and once as the command itself does. The listing is checked for width and
 * content, and the last test checks exit statuses.
 */
#include <gtest/gtest.h>

#include "dao/storage/connection.h"
#include "dao/storage/system_table.h"
#include "tests/support/command_runner.h"
#include "tests/support/json_check.h"
#include "tests/support/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::cli {
namespace {

// The doubled quote in the SQL stands for one quote in the column's name, which JSON then escapes
// with a backslash. A field without a default shows null, while 'x' keeps its SQL quotes. Table c
// shows an index r, marked foreign, though the SQL makes none: it goes with the foreign key whose
// constraint is named r.
TEST(InspectCommandTest, JsonShowsEveryCollectionInOrderWithNulls) {
  testing::TempDir dir;
  const std::string path = dir.File("s.db");
  dao::Connection::Open(path, dao::OpenMode::kCreate)
      ->Exec(
          "CREATE TABLE p (id INTEGER PRIMARY KEY, \"na\"\"me\" VARCHAR(5) DEFAULT 'x');"
          "CREATE TABLE c (pid INT CONSTRAINT r REFERENCES p (id) ON DELETE CASCADE);");
  const testing::CommandResult result = testing::RunCommand({"inspect", "--json", path});
  EXPECT_EQ(result.status, 0) << result.err;
  // The whole document is compared, so a key that is added, renamed or moved has to be changed
  // here as well.
  EXPECT_EQ(
      result.out,
      "{\"version\": \"3.0\", \"userVersion\": 0, \"applicationId\": 0, \"tables\": ["
      "{\"name\": \"p\", \"attributes\": 0, \"strict\": false, \"withoutRowid\": false, "
      "\"autoincrement\": false, \"checks\": [], \"fields\": ["
      "{\"name\": \"id\", \"type\": 4, \"typeName\": \"Long\", \"declaredType\": \"INTEGER\", "
      "\"size\": 4, \"attributes\": 49, \"required\": true, "
      "\"allowZeroLength\": false, \"defaultValue\": null, \"validationRule\": \"\", "
      "\"validationText\": \"\", \"collate\": \"\", \"ordinalPosition\": 0}, "
      "{\"name\": \"na\\\"me\", \"type\": 10, \"typeName\": \"Text\", \"declaredType\": "
      "\"VARCHAR(5)\", \"size\": 5, \"attributes\": 34, \"required\": false, "
      "\"allowZeroLength\": true, \"defaultValue\": \"'x'\", \"validationRule\": \"\", "
      "\"validationText\": \"\", \"collate\": \"\", \"ordinalPosition\": 1}], "
      "\"generatedFields\": [], \"indexes\": [{\"name\": \"PrimaryKey\", "
      "\"primary\": true, \"unique\": true, \"required\": true, \"ignoreNulls\": false, "
      "\"foreign\": false, \"where\": \"\", \"fields\": [{\"name\": \"id\", \"expression\": "
      "false, \"descending\": false, \"collate\": \"\", \"attributes\": 0}]}]}, "
      "{\"name\": \"c\", \"attributes\": 0, \"strict\": false, \"withoutRowid\": false, "
      "\"autoincrement\": false, \"checks\": [], \"fields\": [{\"name\": \"pid\", \"type\": 4, "
      "\"typeName\": \"Long\", \"declaredType\": \"INT\", \"size\": 4, "
      "\"attributes\": 33, \"required\": false, \"allowZeroLength\": false, \"defaultValue\": "
      "null, \"validationRule\": \"\", \"validationText\": \"\", \"collate\": \"\", "
      "\"ordinalPosition\": 0}], \"generatedFields\": [], \"indexes\": "
      "[{\"name\": \"r\", \"primary\": false, \"unique\": false, \"required\": false, "
      "\"ignoreNulls\": false, \"foreign\": true, \"where\": \"\", \"fields\": [{\"name\": "
      "\"pid\", \"expression\": false, \"descending\": false, \"collate\": \"\", "
      "\"attributes\": 0}]}]}], "
      "\"relations\": [{\"name\": \"r\", \"table\": \"p\", \"foreignTable\": \"c\", "
      "\"attributes\": 4096, "
      "\"fields\": [{\"name\": \"id\", \"foreignName\": \"pid\"}]}], \"views\": [], "
      "\"triggers\": [], \"virtualTables\": []}\n");
}

TEST(InspectCommandTest, JsonIsValidUtf8WhateverBytesTheNamesHold) {
  testing::TempDir dir;
  const std::string path = dir.File("bytes.db");
  // Names as another program may have written them: byte 0xFF, a Latin-1
  // letter, a cut-short sequence, and a control character.
  dao::Connection::Open(path, dao::OpenMode::kCreate)
      ->Exec(
          "CREATE TABLE \"t\xFFx\" (\"Espa\xF1"
          "a\" INT, \"c\xE2\x82\" TEXT, \"tab\there\" INT);"
          "CREATE INDEX \"i\xFF\" ON \"t\xFFx\" (\"tab\there\");");
  const testing::CommandResult result = testing::RunCommand({"inspect", "--json", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing::JsonProblem(result.out), "") << result.out;
  // Each byte that is not part of valid UTF-8 becomes U+FFFD, the bytes EF BF BD: one for FF, one
  // for F1, and two for the cut-short E2 82. The tab comes out as a JSON escape. The literals are
  // split before the letter a because it would otherwise be read as one more hex digit of the
  // escape.
  for (const char* shown : {"\"name\": \"t\xEF\xBF\xBDx\"",
                            "\"name\": \"Espa\xEF\xBF\xBD"
                            "a\"",
                            "\"name\": \"c\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"name\": \"tab\\there\"",
                            "\"name\": \"i\xEF\xBF\xBD\""}) {
    EXPECT_NE(result.out.find(shown), std::string::npos) << shown << " not in " << result.out;
  }
}

// A schema with every kind of declaration SQLite files carry.
constexpr const char* kRichSchema = R"sql(
PRAGMA user_version = 7; PRAGMA application_id = 1234;
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT COLLATE NOCASE NOT NULL,
  name VARCHAR(80) DEFAULT 'anon', total NUMERIC(10,2) CHECK (total >= 0),
  CHECK (length(email) > 3), CONSTRAINT named_check CHECK (name <> 'x'));
CREATE TABLE m (id INTEGER PRIMARY KEY, sensor TEXT, value REAL,
  doubled REAL GENERATED ALWAYS AS (value * 2) STORED,
  label TEXT GENERATED ALWAYS AS (upper(sensor)) VIRTUAL) STRICT;
CREATE TABLE kv (k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID;
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INT REFERENCES Customers (id)
  ON DELETE CASCADE, placed TIMESTAMP);
CREATE INDEX by_email ON customers (lower(email) DESC, name COLLATE RTRIM) WHERE email LIKE '%@%';
CREATE UNIQUE INDEX u_name ON customers (name);
CREATE VIEW big AS SELECT * FROM customers WHERE total > 100;
CREATE TRIGGER t_orders AFTER INSERT ON orders BEGIN
  UPDATE customers SET total = total + 1 WHERE id = new.customer; END;
CREATE VIRTUAL TABLE docs USING fts5(body, title);
)sql";

// What SQLite itself says of a file's schema, for two files to compare.
std::string SchemaAsSqliteSaysIt(const std::string& path) {
  const auto shell = testing::RunShell(path, R"sql(
SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name;
SELECT m.name, p.* FROM sqlite_schema m, pragma_table_xinfo(m.name) p
  WHERE m.type = 'table' ORDER BY m.name, p.cid;
SELECT m.name, p.* FROM sqlite_schema m, pragma_index_xinfo(m.name) p
  WHERE m.type = 'index' ORDER BY m.name, p.seqno;
SELECT m.name, p.* FROM sqlite_schema m, pragma_foreign_key_list(m.name) p
  WHERE m.type = 'table' ORDER BY m.name, p.id, p.seq;
SELECT * FROM pragma_table_list WHERE schema = 'main' ORDER BY name;
PRAGMA user_version; PRAGMA application_id; PRAGMA encoding;
)sql");
  // An ASSERT needs a function that returns nothing, so a failure is only recorded here and the
  // caller goes on with whatever text came out.
  EXPECT_EQ(shell.status, 0) << shell.err;
  return shell.out;
}

TEST(InspectCommandTest, SqlMakesTheSameSchemaAgainThroughTheShell) {
  // The second schema puts a doubled quote, a semicolon and a comment mark inside quoted names,
  // where cutting the script at every semicolon would break it. The third sets UTF-16, which
  // SQLite takes up only before the file has content, so the script must set the encoding before
  // its first table.
  const char* const schemas[] = {
      kRichSchema,
      "CREATE TABLE \"a \"\"b\" ([x y] TEXT, `z` INT, \"Größe\" REAL DEFAULT (1 + 2));"
      "CREATE INDEX \"i; j\" ON \"a \"\"b\" (\"Größe\" DESC) WHERE `z` IS NOT NULL;"
      "CREATE VIEW \"v -- w\" AS SELECT [x y] FROM \"a \"\"b\";",
      "PRAGMA encoding = 'UTF-16le'; CREATE TABLE t (a \"VARCHAR\"(10), b INT /* c */ EGER);",
  };
  for (const char* schema : schemas) {
    // A new folder for each schema, so again.db starts out missing and holds only what the script
    // makes.
    testing::TempDir dir;
    const std::string original = dir.File("original.db");
    const std::string again = dir.File("again.db");
    ASSERT_EQ(testing::RunShell(original, schema).status, 0) << schema;
    const testing::CommandResult result = testing::RunCommand({"inspect", "--sql", original});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto shell = testing::RunShell(again, result.out);
    ASSERT_EQ(shell.status, 0) << shell.err << "\n" << result.out;
    const std::string expected = SchemaAsSqliteSaysIt(original);
    // Two empty descriptions would be equal too, so this makes sure there is something to compare.
    EXPECT_NE(expected.find("CREATE"), std::string::npos);
    EXPECT_EQ(SchemaAsSqliteSaysIt(again), expected) << result.out;
  }
}

TEST(InspectCommandTest, SqlCarriesOurSettingsSoTheModelReadsTheSame) {
  testing::TempDir dir;
  const std::string original = dir.File("original.db");
  const std::string again = dir.File("again.db");
  {
    // The settings are written through SystemTable, as the CREATE TABLE declares neither of them.
    // The block ends the connection's scope before the command opens the same file.
    auto connection = dao::Connection::Open(original, dao::OpenMode::kCreate);
    connection->Exec("CREATE TABLE t (a TEXT CONSTRAINT c CHECK (a <> 'x'), b INT)");
    dao::SystemTable system(*connection);
    system.Set("field", "t", "ValidationText:b", "B must be given");
    system.Set("field", "t", "Required:b", "1");
  }
  const auto sql = testing::RunCommand({"inspect", "--sql", original});
  ASSERT_EQ(sql.status, 0) << sql.err;
  ASSERT_EQ(testing::RunShell(again, sql.out).status, 0) << sql.out;
  const auto first = testing::RunCommand({"inspect", "--json", original});
  const auto second = testing::RunCommand({"inspect", "--json", again});
  // Without this the test would also pass if both documents left the text out.
  EXPECT_NE(first.out.find("B must be given"), std::string::npos) << first.out;
  // The document does not name the file, so the two can be compared whole.
  EXPECT_EQ(second.out, first.out);
}

// Gives the parts of the text that end in a line break, without the break. An empty line gives an
// empty string, and text after the last break is left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

TEST(InspectCommandTest, ListingShowsEveryDeclarationWithinEightyColumns) {
  testing::TempDir dir;
  const std::string path = dir.File("rich.db");
  ASSERT_EQ(testing::RunShell(path, kRichSchema).status, 0);
  const testing::CommandResult result = testing::RunCommand({"inspect", path});
  ASSERT_EQ(result.status, 0) << result.err;
  // size() counts bytes, which equals columns here because the schema's names and texts are plain
  // ASCII.
  for (const auto& line : Lines(result.out)) EXPECT_LE(line.size(), 80u) << line;
  // The index's condition is looked for apart from its fields, as the width limit may put it on a
  // line of its own. label follows doubled in the SQL but is listed after value, the nearest
  // column before it that is not generated. The foreign key has no name, so the relation's is
  // customers and orders joined.
  for (const char* shown :
       {"Version 3.0, user_version 7, application_id 1234", "Table customers: AUTOINCREMENT",
        "Table m: STRICT", "Table kv: WITHOUT ROWID", "email  TEXT: type 12 Memo", "collate NOCASE",
        "placed  TIMESTAMP: type 8 Date, size 8", "CHECK (length(email) > 3)",
        "CONSTRAINT \"named_check\" CHECK (name <> 'x')",
        "generated doubled: REAL, stored as (value * 2), after value",
        "generated label: TEXT, virtual as (upper(sensor)), after value",
        "index by_email (lower(email) desc, name collate RTRIM),", "where email LIKE '%@%'",
        "View big", "Trigger t_orders on orders", "Virtual table docs using fts5",
        "Relation customersorders: customers -> orders"}) {
    EXPECT_NE(result.out.find(shown), std::string::npos) << shown << " not in\n" << result.out;
  }
  // FTS5 keeps its data in tables of its own, such as docs_data and docs_content, which are not
  // part of the declared schema.
  EXPECT_EQ(result.out.find("docs_"), std::string::npos) << "a shadow table shown:\n" << result.out;
}

TEST(InspectCommandTest, JsonHoldsDeclarationsViewsTriggersAndVirtualTables) {
  testing::TempDir dir;
  const std::string path = dir.File("rich.db");
  ASSERT_EQ(testing::RunShell(path, kRichSchema).status, 0);
  const testing::CommandResult result = testing::RunCommand({"inspect", "--json", path});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing::JsonProblem(result.out), "") << result.out;
  // The longer parts tie a value to its object: strict is true for m and false for kv. The
  // expression of doubled stands without its outer parentheses here, while the listing prints
  // them.
  for (const char* shown :
       {"\"userVersion\": 7, \"applicationId\": 1234",
        "\"name\": \"m\", \"attributes\": 0, \"strict\": true, \"withoutRowid\": false",
        "\"name\": \"kv\", \"attributes\": 0, \"strict\": false, \"withoutRowid\": true",
        "\"autoincrement\": true, \"checks\": [\"CHECK (length(email) > 3)\", \"CONSTRAINT "
        "\\\"named_check\\\" CHECK (name <> 'x')\"]",
        "\"typeName\": \"Date\", \"declaredType\": \"TIMESTAMP\"", "\"collate\": \"NOCASE\"",
        "{\"name\": \"doubled\", \"declaredType\": \"REAL\", \"collate\": \"\", \"expression\": "
        "\"value * 2\", \"storage\": \"STORED\", \"after\": \"value\"}",
        "\"storage\": \"VIRTUAL\"", "\"where\": \"email LIKE '%@%'\"",
        "{\"name\": \"lower(email)\", \"expression\": true, \"descending\": true",
        "{\"name\": \"name\", \"expression\": false, \"descending\": false, \"collate\": \"RTRIM\"",
        "\"views\": [{\"name\": \"big\", \"sql\": \"CREATE VIEW big AS",
        "\"triggers\": [{\"name\": \"t_orders\", \"table\": \"orders\", \"sql\": \"CREATE TRIGGER",
        "\"virtualTables\": [{\"name\": \"docs\", \"module\": \"fts5\", \"sql\": \"CREATE "
        "VIRTUAL TABLE docs USING fts5(body, title)\"}]"}) {
    EXPECT_NE(result.out.find(shown), std::string::npos) << shown << " not in\n" << result.out;
  }
  EXPECT_EQ(result.out.find("docs_"), std::string::npos) << "a shadow table shown";
}

TEST(InspectCommandTest, MissingFileIsAnErrorAndBadUsageIsTwo) {
  testing::TempDir dir;
  EXPECT_EQ(testing::RunCommand({"inspect", dir.File("none.db")}).status, 1);
  EXPECT_EQ(testing::RunCommand({"inspect"}).status, 2);
  EXPECT_EQ(testing::RunCommand({"inspect", "--bogus", "x"}).status, 2);
  // The file is missing here as well, so 2 and not 1 shows that the arguments are judged before
  // the file is opened.
  EXPECT_EQ(testing::RunCommand({"inspect", "--json", "--sql", dir.File("none.db")}).status, 2);
}

}  // namespace
}  // namespace dbupdate::cli
