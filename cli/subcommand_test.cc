/*
 * Runs ParseFlagAndPath over a table of accepted and refused argument lists, with an empty usage
 * text so that refusals print nothing. Flag and path are compared only for accepted lists.
 */
#include "cli/subcommand.h"

#include <gtest/gtest.h>

namespace dbupdate::cli {
namespace {

struct FlagCase {
  Arguments arguments;
  bool accepted;
  std::string flag;
  std::string path;
};

// The refused rows cover each way to fail: two flags, a repeated flag, no path, two paths, an
// unknown flag, a lone "-" and an empty argument.
TEST(SubcommandTest, AtMostOneFlagAndOnePath) {
  const FlagCase cases[] = {
      {{"a.db"}, true, "", "a.db"},
      {{"--clear", "a.db"}, true, "--clear", "a.db"},
      {{"a.db", "--clear"}, true, "--clear", "a.db"},
      {{"--json", "a.db"}, true, "--json", "a.db"},
      {{"a.db", "--sql"}, true, "--sql", "a.db"},
      {{"--json", "--sql", "a.db"}, false, "", ""},
      {{}, false, "", ""},
      {{"--clear"}, false, "", ""},
      {{"--clear", "--clear", "a.db"}, false, "", ""},
      {{"a.db", "b.db"}, false, "", ""},
      {{"--bogus", "a.db"}, false, "", ""},
      {{"-", "a.db"}, false, "", ""},
      {{"", "a.db"}, false, "", ""},
  };
  for (const FlagCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    const auto parsed = ParseFlagAndPath(c.arguments, {"--clear", "--json", "--sql"}, "");
    ASSERT_EQ(parsed.has_value(), c.accepted) << shown;
    // A refused list has no value to look into.
    if (!parsed) continue;
    EXPECT_EQ(parsed->flag, c.flag) << shown;
    EXPECT_EQ(parsed->path, c.path) << shown;
  }
}

}  // namespace
}  // namespace dbupdate::cli
