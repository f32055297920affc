// The control's design-time entries: its About box and the introduction
// dialog at its first Show.
#include <charconv>
#include <string>

#include "dbupdate/dbupdate.h"

namespace dbupdate {
namespace {

constexpr std::string_view kSettingsApp = "Quorvel";
constexpr std::string_view kSettingsSection = "Main";
constexpr std::string_view kFirstMessageKey = "FirstMessage";

// The setting as a number: its leading integer, 0 when absent or not a number.
long SettingAsNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  const std::size_t start = text->find_first_not_of(" \t");
  if (start == std::string::npos) return 0;
  long value = 0;
  const char* first = text->data() + start;
  if (*first == '+') ++first;
  std::from_chars(first, text->data() + text->size(), value);
  return value;
}

}  // namespace

void DBUpdate::About() noexcept {
  try {
    host_.ShowAboutBox();
  } catch (...) {
    // The About box is a courtesy: nothing about it reaches the caller.
  }
}

void DBUpdate::OnShow() {
  if (first_message_shown_) return;
  if (SettingAsNumber(host_.ReadSetting(kSettingsApp, kSettingsSection, kFirstMessageKey)) == 0 &&
      host_.ShowIntroduction()) {
    host_.WriteSetting(kSettingsApp, kSettingsSection, kFirstMessageKey, "1");
  }
  first_message_shown_ = true;
  NotifyChanged("pFirstMessageShown");
}

void DBUpdate::SetFirstMessageShown(bool value) {
  first_message_shown_ = value;
  NotifyChanged("pFirstMessageShown");
}

}  // namespace dbupdate
