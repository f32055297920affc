#include "cli/subcommand.h"

#include <gtest/gtest.h>

namespace dbupdate::cli {
namespace {

struct FlagCase {
  Arguments arguments;
  bool accepted;
  bool flag;
  std::string path;
};

TEST(SubcommandTest, OneOptionalFlagAndOnePath) {
  const FlagCase cases[] = {
      {{"a.db"}, true, false, "a.db"},           {{"--clear", "a.db"}, true, true, "a.db"},
      {{"a.db", "--clear"}, true, true, "a.db"}, {{}, false, false, ""},
      {{"--clear"}, false, false, ""},           {{"--clear", "--clear", "a.db"}, false, false, ""},
      {{"a.db", "b.db"}, false, false, ""},      {{"--bogus", "a.db"}, false, false, ""},
      {{"-", "a.db"}, false, false, ""},         {{"", "a.db"}, false, false, ""},
  };
  for (const FlagCase& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    const auto parsed = ParseFlagAndPath(c.arguments, "--clear", "");
    ASSERT_EQ(parsed.has_value(), c.accepted) << shown;
    if (!parsed) continue;
    EXPECT_EQ(parsed->flag, c.flag) << shown;
    EXPECT_EQ(parsed->path, c.path) << shown;
  }
}

}  // namespace
}  // namespace dbupdate::cli
