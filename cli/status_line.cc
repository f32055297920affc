#include "cli/status_line.h"

#include <algorithm>
#include <utility>

namespace dbupdate::cli {
namespace {

constexpr int kBarCells = 20;
// Beside the progress text the title is shortened, down to this many
// columns; the text then gets at least as many, or it is left out.
constexpr int kShortTitle = 10;
constexpr int kShortText = 10;
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kIconFrames[] = {" ", "|", "/", "-"};
constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kGreen = "\033[32m";
constexpr std::string_view kReset = "\033[0m";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int Columns(std::string_view text) {
  return static_cast<int>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

std::string Painted(std::string_view text, std::string_view paint, bool colour) {
  if (!colour || text.empty()) return std::string(text);
  return std::string(paint) + std::string(text) + std::string(kReset);
}

// " [#####.....] 1200/5000 24%", the percentage of the bar's range.
std::string BarPart(const StatusState& state, bool colour) {
  const int64_t maximum = std::max<int32_t>(state.bar_maximum, 1);
  const int64_t value = std::clamp<int64_t>(state.bar_value, 0, maximum);
  const int filled = static_cast<int>(value * kBarCells / maximum);
  const std::string cells = std::string(filled, '#') + std::string(kBarCells - filled, '.');
  return " [" + Painted(cells, kGreen, colour) + "] " + std::to_string(state.bar_value) + "/" +
         std::to_string(state.bar_maximum) + " " + std::to_string(value * 100 / maximum) + "%";
}

// text whole when it fits in columns, else its start and an ellipsis.
std::string Shortened(std::string_view text, int columns) {
  if (Columns(text) <= columns) return std::string(text);
  if (columns <= 0) return std::string();
  return CutToColumns(text, columns - 1) + std::string(kEllipsis);
}

// The title and the text in room columns: the title gives way first, so
// that the text stays readable; a room too narrow for both keeps the title.
std::pair<std::string, std::string> TitleAndText(const std::string& title, const std::string& text,
                                                 int room) {
  if (Columns(title) + Columns(text) <= room) return {title, text};
  if (text.empty() || room < kShortTitle + kShortText) {
    const std::string cut = CutToColumns(title, room);
    return {cut, CutToColumns(text, room - Columns(cut))};
  }
  const int title_room = std::max(room - Columns(text), kShortTitle);
  const std::string short_title = Shortened(title, title_room);
  return {short_title, Shortened(text, room - Columns(short_title))};
}

}  // namespace

std::string CutToColumns(std::string_view text, int columns) {
  std::size_t end = 0;
  int taken = 0;
  while (end < text.size()) {
    if (!IsContinuation(text[end])) {
      if (taken == columns) break;
      ++taken;
    }
    ++end;
  }
  return std::string(text.substr(0, end));
}

std::string RenderStatusLine(const StatusState& state, int width, bool colour) {
  const std::string_view icon = kIconFrames[std::clamp(state.icon_frame, 0, 3)];
  std::string bar = state.bar_visible ? BarPart(state, false) : std::string();
  if (Columns(bar) >= width) bar.clear();
  // One column stays free so that the cursor never wraps the line.
  int room = std::max(width - 1 - Columns(bar), 0);
  std::string line = CutToColumns(icon, room);
  room -= Columns(line);
  const auto [title, text] =
      TitleAndText(" " + state.title, state.text.empty() ? "" : " - " + state.text, room);
  line += Painted(title, kBold, colour) + text;
  if (!bar.empty()) line += BarPart(state, colour);
  return line;
}

}  // namespace dbupdate::cli
