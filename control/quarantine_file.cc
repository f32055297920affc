/*
 * Derives the quarantine path from the target's path and formats the current time.
 */
#include "control/quarantine_file.h"

#include <ctime>

namespace dbupdate {

std::string QuarantinePathFor(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  // Searches the whole path, so the dot may belong to a folder: "a.b/shop" has dot 1 and
  // name_start 4, and the suffix is appended.
  const std::size_t dot = target.rfind('.');
  // A leading dot starts a hidden name, not an extension.
  if (dot == std::string::npos || dot <= name_start) return target + ".quarantine.db";
  return target.substr(0, dot) + ".quarantine" + target.substr(dot);
}

std::string QuarantineTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

}  // namespace dbupdate
