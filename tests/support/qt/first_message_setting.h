// For the Qt tests: the per-user FirstMessage setting as the host stores
// it, set (or taken away) for the length of a test; the tests' main stores
// "1", and it is put back at the end.
#pragma once

#include <QSettings>
#include <QString>
#include <optional>
#include <string>

#include "qt/qt_host.h"

namespace dbupdate::qt::testing {

class FirstMessageSetting {
 public:
  explicit FirstMessageSetting(std::optional<QString> value) { Set(value); }
  ~FirstMessageSetting() { Set(QString("1")); }
  static std::optional<std::string> Read() {
    return QtHost().ReadSetting("Quorvel", "Main", "FirstMessage");
  }

 private:
  static void Set(const std::optional<QString>& value) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Quorvel", "DBUpdate");
    if (value) {
      settings.setValue("Main/FirstMessage", *value);
    } else {
      settings.remove("Main/FirstMessage");
    }
  }
};

}  // namespace dbupdate::qt::testing
