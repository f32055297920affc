#include "cli/status_line.h"

#include <gtest/gtest.h>

namespace dbupdate::cli {
namespace {

TEST(StatusLineTest, IconTitleTextAndBarWithCountAndPercentage) {
  StatusState state{"Updating", "Verifying table Orders", 2, true, 5000, 1200};
  EXPECT_EQ(RenderStatusLine(state, 120, false),
            "/ Updating - Verifying table Orders [####................] 1200/5000 24%");
  state.bar_visible = false;
  state.icon_frame = 3;
  EXPECT_EQ(RenderStatusLine(state, 120, false), "- Updating - Verifying table Orders");
}

TEST(StatusLineTest, CutToTheWidthKeepingTheBar) {
  const StatusState state{"Updating database structure", "Verifying table Orders", 1, true, 10, 10};
  const std::string line = RenderStatusLine(state, 50, false);
  EXPECT_EQ(line, "| Updating data [####################] 10/10 100%");
  EXPECT_EQ(line.size(), 49u);
}

TEST(StatusLineTest, ColourOnlyWhenAsked) {
  const StatusState state{"Title", "text", 1, true, 4, 2};
  EXPECT_EQ(RenderStatusLine(state, 80, false).find('\033'), std::string::npos);
  const std::string coloured = RenderStatusLine(state, 80, true);
  EXPECT_NE(coloured.find("\033[1m Title\033[0m"), std::string::npos);
  EXPECT_NE(coloured.find("\033[32m##########..........\033[0m"), std::string::npos);
}

TEST(StatusLineTest, CuttingNeverSplitsACharacter) {
  EXPECT_EQ(CutToColumns("Índices", 2), "Ín");
  EXPECT_EQ(CutToColumns("año", 3), "año");
  EXPECT_EQ(CutToColumns("año", 0), "");
}

}  // namespace
}  // namespace dbupdate::cli
