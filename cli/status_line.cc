#include "cli/status_line.h"

#include <algorithm>

namespace dbupdate::cli {
namespace {

constexpr int kBarCells = 20;
constexpr std::string_view kIconFrames[] = {" ", "|", "/", "-"};
constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kGreen = "\033[32m";
constexpr std::string_view kReset = "\033[0m";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int Columns(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(),
                                        [](char c) { return !IsContinuation(c); }));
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
  const std::string title = CutToColumns(" " + state.title, room);
  room -= Columns(title);
  const std::string text = CutToColumns(state.text.empty() ? "" : " - " + state.text, room);
  line += Painted(title, kBold, colour) + text;
  if (!bar.empty()) line += BarPart(state, colour);
  return line;
}

}  // namespace dbupdate::cli
