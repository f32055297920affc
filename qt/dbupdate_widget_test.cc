/*
 * Tests the widget mostly through Qt's meta-object system, by property and method name, as a form
 * would use it. The kWrites table feeds three tests: a plain write and read, writes made in the
 * middle of a run, and a round trip through an INI file. Signal spies count what each write emits.
 * Tests that switch to Spanish finish by setting English again, so that the language does not
 * carry over into later ones.
 */
#include "qt/dbupdate_widget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include "control/dispatch.h"
#include "qt/resources.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/qt_run_fixture.h"
#include "tests/support/run_fixture.h"

namespace dbupdate {
namespace {

using qt::testing::QtRunFixture;

QMetaProperty PropertyOf(const QObject& object, std::string_view name) {
  const QMetaObject* meta = object.metaObject();
  // indexOfProperty() gives -1 for an unknown name, and property(-1) is an invalid QMetaProperty,
  // so callers can test isValid(). The std::string supplies the terminating null that a
  // string_view does not promise.
  return meta->property(meta->indexOfProperty(std::string(name).c_str()));
}

TEST(DBUpdateWidgetTest, EveryMemberOfTheControlIsAQtPropertyOrSlotOfItsName) {
  DBUpdateWidget widget;
  for (const DispatchMember& member : DispatchMembers()) {
    if (!member.invoke) continue;  // not provided by the control yet
    SCOPED_TRACE(std::string(member.name));
    // For a method this is invalid, which does no harm: the kMethod case looks the name up among
    // the methods instead.
    const QMetaProperty property = PropertyOf(widget, member.name);
    switch (member.kind) {
      case MemberKind::kGet:
        ASSERT_TRUE(property.isValid());
        EXPECT_TRUE(property.isReadable());
        EXPECT_TRUE(property.hasNotifySignal());
        break;
      case MemberKind::kPut:
        EXPECT_TRUE(property.isWritable());
        break;
      case MemberKind::kMethod: {
        // Qt finds methods by full signature, so Update is looked up as "Update()".
        const int index =
            widget.metaObject()->indexOfMethod((std::string(member.name) + "()").c_str());
        ASSERT_GE(index, 0);
        EXPECT_EQ(widget.metaObject()->method(index).methodType(), QMetaMethod::Slot);
        break;
      }
    }
  }
  // The counters have no WRITE function, so setProperty() returns false and the value stays 0, as
  // no run has taken place.
  for (std::string_view counter : kCounterNames) {
    EXPECT_FALSE(PropertyOf(widget, counter).isWritable()) << counter;
    EXPECT_FALSE(widget.setProperty(std::string(counter).c_str(), 5));
    EXPECT_EQ(widget.property(std::string(counter).c_str()).toInt(), 0);
  }
}

struct WriteCase {
  const char* name;
  QVariant value;
};

// The é in the first value checks that text beyond ASCII survives the conversion to UTF-8 and
// back.
const WriteCase kWrites[] = {
    {"DBRef", QString("ref é.db")},
    {"DBToUpdate", QString("/tmp/target.db")},
    {"DBRefPassword", QString("r-pass")},
    {"DBToUpdatePassword", QString("t-pass")},
    {"AutoShowSummary", true},
    {"RunHide", true},
    {"SaveBackup", true},
    {"ConvertOldVersions", true},
    {"Language", dbuSpanish},
    {"RegisterDeletionForWrongValues", dbuPromptToUser},
};

TEST(DBUpdateWidgetTest, PropertiesAreWrittenAndReadByNameAndSignalTheirChange) {
  DBUpdateWidget widget;
  for (const WriteCase& write : kWrites) {
    SCOPED_TRACE(write.name);
    const QMetaProperty property = PropertyOf(widget, write.name);
    // The spy listens to the signal the property itself declares, so a row wired to the wrong
    // signal would count 0 rather than 1.
    QSignalSpy changed(&widget, property.notifySignal());
    EXPECT_TRUE(widget.setProperty(write.name, write.value));
    EXPECT_EQ(widget.property(write.name), write.value);
    EXPECT_EQ(changed.count(), 1);
  }
  EXPECT_EQ(widget.control().DBRef(), "ref é.db");
  widget.SetLanguage(dbuEnglish);
}

struct RefusedCase {
  const char* name;
  int value;
  int language;
  const char* description;
};

TEST(DBUpdateWidgetTest, OutOfRangeValuesAreRefusedWithError8734AndKeepTheOldValue) {
  // Values below and above the range are tried for both properties: Language refuses -1 and 2, the
  // policy -1 and 4. The language column decides which translation of the description is expected.
  const RefusedCase cases[] = {
      {"Language", 2, dbuEnglish, "Wrong value"},
      {"Language", -1, dbuSpanish, "El valor es incorrecto"},
      {"RegisterDeletionForWrongValues", 4, dbuEnglish, "Wrong value"},
      {"RegisterDeletionForWrongValues", -1, dbuSpanish, "El valor es incorrecto"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    DBUpdateWidget widget;
    // Set before the old value is read: in the second row, Language must still be dbuSpanish after
    // -1 is refused.
    widget.SetLanguage(c.language);
    const QVariant before = widget.property(c.name);
    QSignalSpy errors(&widget, &DBUpdateWidget::ErrorRaised);
    // The result is not checked, because setProperty() reports that the setter was called, not
    // that the control took the value.
    widget.setProperty(c.name, c.value);
    EXPECT_EQ(widget.property(c.name), before);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), 8734);
    EXPECT_EQ(errors.at(0).at(1).toString(), QString::fromUtf8(c.description));
  }
  DBUpdateWidget().SetLanguage(dbuEnglish);
}

TEST(DBUpdateWidgetTest, DuringARunTheFileAndPolicyPropertiesRefuseChangesAndTheOthersTakeThem) {
  QtRunFixture run(dbupdate::testing::kReferenceSql, dbupdate::testing::kTargetSql);
  const QVariant ref = run.widget.property("DBRef");
  const QVariant target = run.widget.property("DBToUpdate");
  bool second_update_ran = false;
  qt::testing::DialogDriver driver;
  driver.Then(qt::testing::DialogDriver::Press(1));  // the summary, now asked for
  // The timer can fire only once an event loop runs, which happens inside Update() below, so these
  // writes land in the middle of the run.
  QTimer::singleShot(0, &run.widget, [&] {
    for (const WriteCase& write : kWrites) run.widget.setProperty(write.name, write.value);
    const int windows = run.windows_made;
    // Widget and caller share a thread, so the call is direct and has returned before the windows
    // are counted. An unchanged count means no second run started.
    QMetaObject::invokeMethod(&run.widget, "Update");
    second_update_ran = run.windows_made != windows;
  });
  run.widget.Update();
  // A change refused because of the run raises no Error, unlike a value out of range.
  EXPECT_FALSE(run.widget.LastError().has_value());
  EXPECT_FALSE(second_update_ran);
  EXPECT_EQ(run.widget.property("DBRef"), ref);
  EXPECT_EQ(run.widget.property("DBToUpdate"), target);
  EXPECT_EQ(run.widget.property("DBRefPassword").toString(), "");
  EXPECT_EQ(run.widget.property("DBToUpdatePassword").toString(), "");
  EXPECT_EQ(run.widget.property("RegisterDeletionForWrongValues").toInt(), dbuAutoDeletion);
  for (const char* open : {"AutoShowSummary", "RunHide", "SaveBackup", "ConvertOldVersions"}) {
    EXPECT_TRUE(run.widget.property(open).toBool()) << open;
  }
  EXPECT_EQ(run.widget.property("Language").toInt(), dbuSpanish);
  // The run still did its work: the one missing table was added despite the interference.
  EXPECT_EQ(run.widget.property("AddedTables").toInt(), 1);
  run.widget.SetLanguage(dbuEnglish);
}

TEST(DBUpdateWidgetTest, TheWidgetKeepsTheSizeAndFaceOfItsPicture) {
  QWidget form;
  auto* layout = new QHBoxLayout(&form);
  auto* widget = new DBUpdateWidget;
  // The layout hands the widget to form, which deletes it. Both the layout and the resize below
  // try to stretch it, and the fixed size must win.
  layout->addWidget(widget);
  form.resize(400, 300);
  form.show();
  widget->resize(200, 120);
  EXPECT_EQ(widget->size(), QSize(32, 32));
  EXPECT_EQ(widget->sizeHint(), QSize(32, 32));
  const QImage face = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage picture = qt::ControlPicture().toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque_alike = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Where the picture is not fully opaque the form's background shows through, so only pixels
      // with alpha 255 are compared.
      if (qAlpha(picture.pixel(x, y)) == 255)
        opaque_alike += face.pixel(x, y) == picture.pixel(x, y);
    }
  }
  // Guards against a blank face or an empty picture: at least 101 of the 1024 pixels must be
  // opaque and alike.
  EXPECT_GT(opaque_alike, 100);
}

TEST(DBUpdateWidgetTest, SettingsGoToAnOwnerOnlyIniFileAndComeBack) {
  dbupdate::testing::TempDir dir;
  const QString path = QString::fromStdString(dir.File("form.ini"));
  DBUpdateWidget written;
  for (const WriteCase& write : kWrites) written.setProperty(write.name, write.value);
  ASSERT_TRUE(written.WriteProperties(path));
  struct stat info {};
  ASSERT_EQ(stat(path.toLocal8Bit().constData(), &info), 0);
  // The mask drops the file type bits, leaving read and write for the owner and nothing for
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  DBUpdateWidget read;
  QSignalSpy changed(&read, &DBUpdateWidget::DBRefChanged);
  ASSERT_TRUE(read.ReadProperties(path));
  for (const WriteCase& write : kWrites)
    EXPECT_EQ(read.property(write.name), write.value) << write.name;
  EXPECT_EQ(changed.count(), 1);
  DBUpdateWidget missing;
  // A missing file counts as success, and the language read from it is the default.
  EXPECT_TRUE(missing.ReadProperties(QString::fromStdString(dir.File("none.ini"))));
  EXPECT_EQ(missing.Language(), dbuEnglish);
  read.SetLanguage(dbuEnglish);
}

}  // namespace
}  // namespace dbupdate
