#include <gtest/gtest.h>

#include "dao/storage/connection.h"
#include "tests/support/command_runner.h"
#include "tests/support/json_check.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::cli {
namespace {

TEST(InspectCommandTest, JsonShowsEveryCollectionInOrderWithNulls) {
  testing::TempDir dir;
  const std::string path = dir.File("s.db");
  dao::Connection::Open(path, dao::OpenMode::kCreate)
      ->Exec(
          "CREATE TABLE p (id INTEGER PRIMARY KEY, \"na\"\"me\" VARCHAR(5) DEFAULT 'x');"
          "CREATE TABLE c (pid INT CONSTRAINT r REFERENCES p (id) ON DELETE CASCADE);");
  const testing::CommandResult result = testing::RunCommand({"inspect", "--json", path});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(
      result.out,
      "{\"version\": \"3.0\", \"tables\": [{\"name\": \"p\", \"attributes\": 0, \"fields\": ["
      "{\"name\": \"id\", \"type\": 4, \"size\": 4, \"attributes\": 49, \"required\": true, "
      "\"allowZeroLength\": false, \"defaultValue\": null, \"validationRule\": \"\", "
      "\"validationText\": \"\", \"ordinalPosition\": 0}, "
      "{\"name\": \"na\\\"me\", \"type\": 10, \"size\": 5, \"attributes\": 34, \"required\": "
      "false, "
      "\"allowZeroLength\": true, \"defaultValue\": \"'x'\", \"validationRule\": \"\", "
      "\"validationText\": \"\", \"ordinalPosition\": 1}], \"indexes\": [{\"name\": "
      "\"PrimaryKey\", "
      "\"primary\": true, \"unique\": true, \"required\": true, \"ignoreNulls\": false, "
      "\"foreign\": false, \"fields\": [{\"name\": \"id\", \"attributes\": 0}]}]}, "
      "{\"name\": \"c\", \"attributes\": 0, \"fields\": [{\"name\": \"pid\", \"type\": 4, "
      "\"size\": 4, "
      "\"attributes\": 33, \"required\": false, \"allowZeroLength\": false, \"defaultValue\": "
      "null, "
      "\"validationRule\": \"\", \"validationText\": \"\", \"ordinalPosition\": 0}], \"indexes\": "
      "[{\"name\": \"r\", \"primary\": false, \"unique\": false, \"required\": false, "
      "\"ignoreNulls\": false, \"foreign\": true, \"fields\": [{\"name\": \"pid\", \"attributes\": "
      "0}]}]}], "
      "\"relations\": [{\"name\": \"r\", \"table\": \"p\", \"foreignTable\": \"c\", "
      "\"attributes\": 4096, "
      "\"fields\": [{\"name\": \"id\", \"foreignName\": \"pid\"}]}]}\n");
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
  for (const char* shown : {"\"name\": \"t\xEF\xBF\xBDx\"",
                            "\"name\": \"Espa\xEF\xBF\xBD"
                            "a\"",
                            "\"name\": \"c\xEF\xBF\xBD\xEF\xBF\xBD\"", "\"name\": \"tab\\there\"",
                            "\"name\": \"i\xEF\xBF\xBD\""}) {
    EXPECT_NE(result.out.find(shown), std::string::npos) << shown << " not in " << result.out;
  }
}

TEST(InspectCommandTest, MissingFileIsAnErrorAndBadUsageIsTwo) {
  testing::TempDir dir;
  EXPECT_EQ(testing::RunCommand({"inspect", dir.File("none.db")}).status, 1);
  EXPECT_EQ(testing::RunCommand({"inspect"}).status, 2);
  EXPECT_EQ(testing::RunCommand({"inspect", "--bogus", "x"}).status, 2);
}

}  // namespace
}  // namespace dbupdate::cli
