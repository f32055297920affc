// The Qt tests' main: one QApplication on the offscreen platform (unless
// the environment names another), settings kept in a folder of the run's
// own so no test reads or writes the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "qt/qt_host.h"

namespace {

// The offscreen platform has no stacking order and says so at every raise.
QtMessageHandler standard_handler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains("does not support raise()")) return;
  if (standard_handler) standard_handler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  standard_handler = qInstallMessageHandler(QuietHandler);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName("dbupdate");
  QTemporaryDir settings;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  // This user has said never again to the introduction; its own tests
  // take the setting away.
  dbupdate::qt::QtHost().WriteSetting("Quorvel", "Main", "FirstMessage", "1");
  return RUN_ALL_TESTS();
}
