/*
 * Checks the JSON document and the exit statuses on reports filled in by hand, without running an
 * update. Most expectations compare exact pieces of text, including blanks and line breaks, so a
 * change to the layout or the key order shows up here.
 */
#include "cli/json_report.h"

#include <gtest/gtest.h>

namespace dbupdate::cli {
namespace {

TEST(JsonReportTest, OutcomeErrorCountersAndTime) {
  RunReport report;
  report.outcome = RunOutcome::kError;
  // The quotes inside the description show that error text is escaped.
  report.error = Error(3031, "Not a valid \"password\".", "dbupdate.dao");
  report.counters[static_cast<std::size_t>(Counter::AddedTables)] = 2;
  // A negative count must come out with its sign. The expectation below also pins this counter as
  // the last one before "objects".
  report.counters[static_cast<std::size_t>(Counter::AddedRelationsFields)] = -1;
  report.objects[static_cast<std::size_t>(ObjectCounter::ChangedTableDeclarations)] = 4;
  report.elapsed_time = "3 seconds";
  const std::string json = JsonDocument(report);
  EXPECT_TRUE(json.starts_with(
      "{\"outcome\": \"error\",\n \"error\": {\"number\": 3031, \"description\": \"Not a valid "
      "\\\"password\\\".\", \"source\": \"dbupdate.dao\"},\n"))
      << json;
  // Counters left untouched are still expected, as 0.
  EXPECT_NE(json.find("\"counters\": {\"DeletedRelations\": 0, "), std::string::npos);
  EXPECT_NE(json.find("\"AddedTables\": 2, "), std::string::npos);
  EXPECT_NE(json.find("\"AddedRelationsFields\": -1},\n \"objects\": {\"DeletedViews\": 0, "),
            std::string::npos);
  EXPECT_NE(json.find("\"ChangedTableDeclarations\": 4},\n \"elapsedTime\": \"3 seconds\",\n "
                      "\"backup\": null}\n"),
            std::string::npos)
      << json;
}

TEST(JsonReportTest, TheBackupKeptIsNamed) {
  RunReport report;
  report.outcome = RunOutcome::kUpdated;
  report.backup = "/data/my \"shop\".bak";
  EXPECT_TRUE(JsonDocument(report).ends_with(",\n \"backup\": \"/data/my \\\"shop\\\".bak\"}\n"))
      << JsonDocument(report);
}

TEST(JsonReportTest, NoErrorIsNull) {
  RunReport report;
  report.outcome = RunOutcome::kKept;
  // 39 is the length of the expected text, which stops after the first letter of "changes"; the
  // rest of the document is left open.
  EXPECT_EQ(JsonDocument(report).substr(0, 39), "{\"outcome\": \"kept\",\n \"error\": null,\n \"c");
}

TEST(JsonReportTest, StringsAreEscapedAndAlwaysUtf8) {
  // The blank ends the \x01 escape, which would otherwise take in the hex digit a. The ñ is
  // expected to pass through unescaped.
  EXPECT_EQ(JsonString("a\\b\n\t\x01 año"), "\"a\\\\b\\n\\t\\u0001 año\"");
  // 0xff never occurs in UTF-8 and 0xc3 lacks its second byte, so each becomes U+FFFD, the bytes
  // EF BF BD.
  EXPECT_EQ(JsonString("bad \xff\xc3"), "\"bad \xEF\xBF\xBD\xEF\xBF\xBD\"");
  // An overlong form of the slash: both bytes are replaced, one by one, instead of being decoded.
  EXPECT_EQ(JsonString("\xc0\xaf"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonReportTest, ExitStatusOfEachOutcome) {
  EXPECT_EQ(ExitStatus(RunOutcome::kUpdated), 0);
  EXPECT_EQ(ExitStatus(RunOutcome::kError), 1);
  EXPECT_EQ(ExitStatus(RunOutcome::kKept), 3);
  EXPECT_EQ(ExitStatus(RunOutcome::kDiscarded), 4);
}

}  // namespace
}  // namespace dbupdate::cli
