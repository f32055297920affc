#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "dao/connection.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::cli {
namespace {

// Runs the dbupdate binary with the arguments; returns its exit status and output.
int RunDbupdate(const std::string& arguments, std::string* output = nullptr) {
  const std::string command = "'" + std::string(std::getenv("DBUPDATE_BINARY")) + "' " + arguments +
                              " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WEXITSTATUS(status);
}

TEST(InspectCommandTest, JsonShowsEveryCollectionInOrderWithNulls) {
  testing::TempDir dir;
  const std::string path = dir.File("s.db");
  dao::Connection::Open(path, dao::OpenMode::kCreate)
      ->Exec("CREATE TABLE p (id INTEGER PRIMARY KEY, \"na\"\"me\" VARCHAR(5) DEFAULT 'x');"
             "CREATE TABLE c (pid INT CONSTRAINT r REFERENCES p (id) ON DELETE CASCADE);");
  std::string out;
  EXPECT_EQ(RunDbupdate("inspect --json '" + path + "'", &out), 0);
  EXPECT_EQ(out,
            "{\"version\": \"3.0\", \"tables\": [{\"name\": \"p\", \"attributes\": 0, \"fields\": ["
            "{\"name\": \"id\", \"type\": 4, \"size\": 4, \"attributes\": 49, \"required\": true, "
            "\"allowZeroLength\": false, \"defaultValue\": null, \"validationRule\": \"\", "
            "\"validationText\": \"\", \"ordinalPosition\": 0}, "
            "{\"name\": \"na\\\"me\", \"type\": 10, \"size\": 5, \"attributes\": 34, \"required\": false, "
            "\"allowZeroLength\": true, \"defaultValue\": \"'x'\", \"validationRule\": \"\", "
            "\"validationText\": \"\", \"ordinalPosition\": 1}], \"indexes\": [{\"name\": \"PrimaryKey\", "
            "\"primary\": true, \"unique\": true, \"required\": true, \"ignoreNulls\": false, "
            "\"foreign\": false, \"fields\": [{\"name\": \"id\", \"attributes\": 0}]}]}, "
            "{\"name\": \"c\", \"attributes\": 0, \"fields\": [{\"name\": \"pid\", \"type\": 4, \"size\": 4, "
            "\"attributes\": 33, \"required\": false, \"allowZeroLength\": false, \"defaultValue\": null, "
            "\"validationRule\": \"\", \"validationText\": \"\", \"ordinalPosition\": 0}], \"indexes\": "
            "[{\"name\": \"r\", \"primary\": false, \"unique\": false, \"required\": false, "
            "\"ignoreNulls\": false, \"foreign\": true, \"fields\": [{\"name\": \"pid\", \"attributes\": 0}]}]}], "
            "\"relations\": [{\"name\": \"r\", \"table\": \"p\", \"foreignTable\": \"c\", \"attributes\": 4096, "
            "\"fields\": [{\"name\": \"id\", \"foreignName\": \"pid\"}]}]}\n");
}

TEST(InspectCommandTest, MissingFileIsAnErrorAndBadUsageIsTwo) {
  testing::TempDir dir;
  EXPECT_EQ(RunDbupdate("inspect '" + dir.File("none.db") + "'"), 1);
  EXPECT_EQ(RunDbupdate("inspect"), 2);
  EXPECT_EQ(RunDbupdate("inspect --bogus x"), 2);
}

}  // namespace
}  // namespace dbupdate::cli
