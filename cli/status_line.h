// The one status line a run shows at a terminal: the turning icon, the
// title, the progress text and, while the bar is visible, the bar with its
// count and percentage, cut to the terminal's width. Where the line is too
// wide the title is shortened first, then the text; the bar stays whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbupdate::cli {

struct StatusState {
  std::string title;
  std::string text;
  int icon_frame = 0;  // 0 before the first step, then 1, 2, 3
  bool bar_visible = false;
  int32_t bar_maximum = 100;
  int32_t bar_value = 0;
};

// The line without a line end, at most width columns (UTF-8 aware); with
// colour, the title is bold and the bar green.
std::string RenderStatusLine(const StatusState& state, int width, bool colour);

// The first columns characters of text, never cutting a UTF-8 sequence.
std::string CutToColumns(std::string_view text, int columns);

}  // namespace dbupdate::cli
