/*
 * Checks QtHost against the Qt services it stands on: the INI file seen through a second
 * QSettings, handlers registered with QDesktopServices, and the application's stack of override
 * cursors. All three outlive a single host, so the tests remove a stored value before reading,
 * take their handlers off again and end with no override cursor set.
 */
#include "qt/qt_host.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QUrl>

namespace dbupdate::qt {
namespace {

// Receives what QDesktopServices hands over instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QStringList opened;

 public slots:
  // setUrlHandler finds this method by the name "Open" through the meta-object, so it must stay a
  // slot and keep that name.
  void Open(const QUrl& url) { opened << url.toString(); }
};

TEST(QtHostTest, PerUserSettingsLiveInTheQuorvelIniUnderTheirSection) {
  QtHost host;
  QSettings file(QSettings::IniFormat, QSettings::UserScope, "Quorvel", "DBUpdate");
  file.remove("Main/FirstMessage");  // the tests' main stores it for every test
  EXPECT_EQ(host.ReadSetting("Quorvel", "Main", "FirstMessage"), std::nullopt);
  host.WriteSetting("Quorvel", "Main", "FirstMessage", "1");
  EXPECT_EQ(host.ReadSetting("Quorvel", "Main", "FirstMessage"), "1");
  // sync takes in what was written through other QSettings objects, so the next check sees the
  // stored value itself.
  file.sync();
  EXPECT_EQ(file.value("Main/FirstMessage").toString(), "1");
  EXPECT_TRUE(QFileInfo(file.fileName()).fileName() == "DBUpdate.ini");
}

TEST(QtHostTest, OnlyWebAddressesAreOpened) {
  UrlCatcher catcher;
  for (const char* scheme : {"http", "https", "file", "javascript"}) {
    // The refused schemes get a handler too: an address let through by mistake would show up in
    // opened.
    QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
  }
  QtHost host;
  for (const char* url : {"https://example.org/dbupdate", "http://example.org", "file:///bin/sh",
                          "javascript:alert(1)", "not a url at all"}) {
    host.OpenUrl(url);
  }
  EXPECT_EQ(catcher.opened, (QStringList{"https://example.org/dbupdate", "http://example.org"}));
  for (const char* scheme : {"http", "https", "file", "javascript"}) {
    QDesktopServices::unsetUrlHandler(scheme);
  }
}

TEST(QtHostTest, TheHourglassIsTheWaitCursorAndTheProgramsOwnCursorsSurvive) {
  QtHost host;
  EXPECT_EQ(host.MousePointer(), kPointerDefault);
  host.SetMousePointer(kPointerHourglass);
  EXPECT_EQ(host.MousePointer(), kPointerHourglass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  host.SetMousePointer(kPointerDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // the program's own
  // The program's wait cursor is not the host's to pop, so the host lays an arrow over it.
  host.SetMousePointer(kPointerDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  host.SetMousePointer(kPointerHourglass);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  host.SetMousePointer(kPointerDefault);
  host.SetMousePointer(kPointerHourglass);
  // A single restore takes off the program's cursor; anything the host had left on the stack would
  // still show here.
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the host pushed nothing of its own";
}

}  // namespace
}  // namespace dbupdate::qt

#include "qt_host_test.moc"
