// A property bag kept as an INI file that a person can read and edit: one
// [DBUpdate] section of key=value lines, texts in double quotes with
// backslash escapes. Save writes every value, owner-only (0600, the bag may
// hold passwords), by an atomic rename so a crash leaves the old file whole.
// Keys are matched without regard to letter case.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dbupdate/property_bag.h"

namespace dbupdate {

class IniPropertyBag : public PropertyBag {
 public:
  IniPropertyBag() = default;

  // Reads path. Error 53 when it does not exist, 75 when it cannot be read,
  // 321 for a line that is neither a section, a comment nor key=value, or an
  // unterminated quoted text (naming the file and line). Keys outside the
  // [DBUpdate] section (lines before any section count as inside) are ignored.
  static IniPropertyBag Load(const std::string& path);

  // Writes the bag to path; Error 75 (naming the path) when it cannot.
  void Save(const std::string& path) const;

  // A value loaded from a file reads as text; a written one as written.
  std::optional<Variant> Read(std::string_view key) override;
  void Write(std::string_view key, const Variant& value, const Variant& default_value) override;

 private:
  // Keys with their values, in the order first loaded or written.
  std::vector<std::pair<std::string, Variant>> entries_;
};

}  // namespace dbupdate
