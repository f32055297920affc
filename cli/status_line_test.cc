/*
 * Checks the exact lines RenderStatusLine builds from a StatusState at given widths, and the
 * cutting done by CutToColumns. The expected strings show the order in which room is given up: the
 * title shrinks first, then the text, while the bar stays whole. Colour is off except in the test
 * of the colour codes, so the other strings hold no escape sequences.
 */
#include "cli/status_line.h"

#include <gtest/gtest.h>

namespace dbupdate::cli {
namespace {

TEST(StatusLineTest, IconTitleTextAndBarWithCountAndPercentage) {
  // 1200 * 20 / 5000 is 4.8, rounded down to 4 filled cells.
  StatusState state{"Updating", "Verifying table Orders", 2, true, 5000, 1200};
  EXPECT_EQ(RenderStatusLine(state, 120, false),
            "/ Updating - Verifying table Orders [####................] 1200/5000 24%");
  state.bar_visible = false;
  state.icon_frame = 3;
  EXPECT_EQ(RenderStatusLine(state, 120, false), "- Updating - Verifying table Orders");
}

TEST(StatusLineTest, CutToTheWidthKeepingTheBar) {
  const StatusState state{"Updating database structure", "Verifying table Orders", 1, true, 10, 10};
  // One of the 50 columns stays free, the bar takes 34 and the icon 1, which leaves 14. That is
  // below the 20 needed to shorten title and text side by side, so the title is cut without an
  // ellipsis and the text drops out.
  const std::string line = RenderStatusLine(state, 50, false);
  EXPECT_EQ(line, "| Updating data [####################] 10/10 100%");
  EXPECT_EQ(line.size(), 49u);
}

TEST(StatusLineTest, TheTitleGivesWayFirstSoThatTheTextStaysReadable) {
  const std::string bar = " [####................] 1200/5000 24%";
  const struct {
    int width;
    bool bar_visible;
    std::string expected;
  } cases[] = {
      {120, true,
       "/ Updating database structure... Please wait - Copying records of table Orders" + bar},
      {80, true, "/ Updating\u2026 - Copying records of table Or\u2026" + bar},
      {60, true, "/ Updating\u2026 - Copying\u2026" + bar},
      {40, true, "/ " + bar},
      {80, false, "/ Updating database structure... Please wait - Copying records of table Orders"},
      {60, false, "/ Updating database stru\u2026 - Copying records of table Orders"},
      {40, false, "/ Updating\u2026 - Copying records of table\u2026"},
  };
  // At width 80 with the bar, 41 columns remain for title and text: the title falls to its minimum
  // of 10 and the text gets 31, each counting its ellipsis.
  for (const auto& c : cases) {
    const StatusState state{"Updating database structure... Please wait",
                            "Copying records of table Orders",
                            2,
                            c.bar_visible,
                            5000,
                            1200};
    const std::string line = RenderStatusLine(state, c.width, false);
    EXPECT_EQ(line, c.expected) << c.width << c.bar_visible;
    // Compared by columns, as size() would count the three bytes of each ellipsis.
    EXPECT_EQ(CutToColumns(line, c.width - 1), line) << "one column stays free at " << c.width;
  }
}

TEST(StatusLineTest, ColourOnlyWhenAsked) {
  const StatusState state{"Title", "text", 1, true, 4, 2};
  EXPECT_EQ(RenderStatusLine(state, 80, false).find('\033'), std::string::npos);
  const std::string coloured = RenderStatusLine(state, 80, true);
  // The space after the icon belongs to the title part, so it lies inside the bold codes.
  EXPECT_NE(coloured.find("\033[1m Title\033[0m"), std::string::npos);
  EXPECT_NE(coloured.find("\033[32m##########..........\033[0m"), std::string::npos);
}

TEST(StatusLineTest, CuttingNeverSplitsACharacter) {
  // Í is two bytes in UTF-8, so two columns are three bytes here.
  EXPECT_EQ(CutToColumns("Índices", 2), "Ín");
  EXPECT_EQ(CutToColumns("año", 3), "año");
  EXPECT_EQ(CutToColumns("año", 0), "");
}

}  // namespace
}  // namespace dbupdate::cli
