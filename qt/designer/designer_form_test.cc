/*
 * Tests the form helpers without a running Designer. PlainSheet takes the place of Designer's
 * property sheet: values live in the object, while the marks for changed properties live in the
 * sheet, so a test can tell a refused value from an unmarked one. WriteThroughSheet is tested on
 * that sheet; WriteOnForm and PrepareForDesigner are tested where no form window can be found,
 * which takes them down their fallback paths.
 */
#include "qt/designer/designer_form.h"

#include <gtest/gtest.h>

#include <QDesignerPropertySheetExtension>
#include <QMetaProperty>
#include <set>

#include "qt/dbupdate_widget.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/first_message_setting.h"

namespace dbupdate::qt {
namespace {

// A property sheet over an object's own Qt properties, as Designer's default
// sheet is, that keeps which properties were marked as set.
class PlainSheet : public QDesignerPropertySheetExtension {
 public:
  // Only a reference is kept, so the object must outlive the sheet.
  explicit PlainSheet(QObject& object) : object_(object) {}

  int count() const override { return Meta()->propertyCount(); }
  int indexOf(const QString& name) const override {
    // Gives -1 for an unknown name, which WriteThroughSheet turns into false.
    return Meta()->indexOfProperty(name.toUtf8().constData());
  }
  QString propertyName(int index) const override { return Meta()->property(index).name(); }
  // Fixed answers fill the parts of the interface that WriteThroughSheet does not use; it needs
  // only indexOf, setProperty and setChanged.
  QString propertyGroup(int) const override { return QString(); }
  void setPropertyGroup(int, const QString&) override {}
  bool hasReset(int) const override { return false; }
  bool reset(int) override { return false; }
  bool isVisible(int) const override { return true; }
  void setVisible(int, bool) override {}
  bool isAttribute(int) const override { return false; }
  void setAttribute(int, bool) override {}
  // Read from the object each time, never cached, so a refused write shows the old value.
  QVariant property(int index) const override { return Meta()->property(index).read(&object_); }
  void setProperty(int index, const QVariant& value) override {
    Meta()->property(index).write(&object_, value);
  }
  bool isChanged(int index) const override { return changed_.count(index) > 0; }
  void setChanged(int index, bool changed) override {
    if (changed) {
      changed_.insert(index);
    } else {
      changed_.erase(index);
    }
  }
  bool isEnabled(int) const override { return true; }

  std::set<QString> ChangedNames() const {
    std::set<QString> names;
    for (int index : changed_) names.insert(propertyName(index));
    return names;
  }

 private:
  const QMetaObject* Meta() const { return object_.metaObject(); }

  QObject& object_;
  std::set<int> changed_;
};

// written is the result expected of WriteThroughSheet, kept the value the widget holds afterwards.
// They can part ways: writing 7 to Language returns true, yet dbuEnglish is kept.
struct SheetCase {
  const char* name;
  QVariant value;
  bool written;
  QVariant kept;
};

TEST(DesignerFormTest, AValueGoesThroughTheSheetAndIsMarkedSetEvenWhenTheControlRefusesIt) {
  const SheetCase cases[] = {
      {"DBRef", QString("/data/ref.db"), true, QString("/data/ref.db")},
      {"SaveBackup", true, true, true},
      {"RegisterDeletionForWrongValues", dbuPromptToUser, true, dbuPromptToUser},
      // The control keeps its value; the sheet reads it back from there.
      {"Language", 7, true, dbuEnglish},
      {"NoSuchProperty", 1, false, QVariant()},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    DBUpdateWidget widget;
    PlainSheet sheet(widget);
    EXPECT_EQ(WriteThroughSheet(sheet, c.name, c.value), c.written);
    EXPECT_EQ(widget.property(c.name), c.kept);
    EXPECT_EQ(sheet.ChangedNames(), c.written ? std::set<QString>{c.name} : std::set<QString>{});
  }
}

TEST(DesignerFormTest, OffAFormTheControlIsWrittenDirectlyAndNeverIntroducesItself) {
  testing::FirstMessageSetting never_answered(std::nullopt);
  QWidget holder;
  DBUpdateWidget widget(&holder);
  // holder is no Designer form, so no sheet is found and the value goes through a plain
  // setProperty().
  WriteOnForm(widget, "DBToUpdate", QString("shop.db"));
  EXPECT_EQ(widget.DBToUpdate(), "shop.db");
  for (QWidget* parent : {static_cast<QWidget*>(nullptr), &holder}) {
    // Each copy is destroyed at the end of its round, so only widget is left to appear when holder
    // is shown.
    DBUpdateWidget made(parent);
    PrepareForDesigner(made, parent);
    EXPECT_TRUE(made.FirstMessageShown());
  }
  // The control itself still introduces itself at its first show.
  testing::DialogDriver driver;
  driver.Then(testing::DialogDriver::Click("cmdOk"));
  // Showing the parent shows widget, which never went through PrepareForDesigner. Its introduction
  // opens inside this call, so the click on cmdOk had to be queued first.
  holder.show();
  ASSERT_EQ(driver.seen().size(), 1u);
  EXPECT_EQ(driver.seen()[0].kind, "frmFirstMessage");
}

}  // namespace
}  // namespace dbupdate::qt
