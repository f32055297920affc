/*
 * Drives the property page and its dialog through their child widgets, found by object name, and
 * checks what reaches the selected object. RecordingControl logs property reads and writes to pin
 * their order, while other tests load and change DBUpdateWidget objects. File dialogs block inside
 * the click that opens them, so a DialogDriver is given its answers before the click. The message
 * language is shared between tests, and those that switch it to Spanish put English back at the
 * end.
 */
#include "qt/property_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "messages/catalogue.h"
#include "qt/dbupdate_widget.h"
#include "qt/property_page_dialog.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/run_fixture.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// An object with the control's ten settable properties that records every
// read and write, in order.
class RecordingControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DBRef READ DBRef WRITE SetDBRef)
  Q_PROPERTY(QString DBToUpdate READ DBToUpdate WRITE SetDBToUpdate)
  Q_PROPERTY(QString DBRefPassword READ DBRefPassword WRITE SetDBRefPassword)
  Q_PROPERTY(QString DBToUpdatePassword READ DBToUpdatePassword WRITE SetDBToUpdatePassword)
  Q_PROPERTY(bool AutoShowSummary READ AutoShowSummary WRITE SetAutoShowSummary)
  Q_PROPERTY(bool RunHide READ RunHide WRITE SetRunHide)
  Q_PROPERTY(bool SaveBackup READ SaveBackup WRITE SetSaveBackup)
  Q_PROPERTY(bool ConvertOldVersions READ ConvertOldVersions WRITE SetConvertOldVersions)
  Q_PROPERTY(int Language READ Language WRITE SetLanguage)
  Q_PROPERTY(int RegisterDeletionForWrongValues READ RegisterDeletionForWrongValues WRITE
                 SetRegisterDeletionForWrongValues)

 public:
  // Holds "get Name" and "put Name=value" entries. Tests clear it after a load to look at the
  // writes alone.
  std::vector<std::string> log;
  // Several starting values differ from what an empty page would show, such as policy 2 and
  // language 1, so a box that was not loaded stands out; the empty DBToUpdate covers the blank
  // path.
  QVariantMap values{{"DBRef", "/data/ref.db"},
                     {"DBToUpdate", ""},
                     {"DBRefPassword", "r-secret"},
                     {"DBToUpdatePassword", "t-secret"},
                     {"AutoShowSummary", true},
                     {"RunHide", false},
                     {"SaveBackup", true},
                     {"ConvertOldVersions", false},
                     {"Language", 1},
                     {"RegisterDeletionForWrongValues", 2}};

  QString DBRef() { return Get("DBRef").toString(); }
  QString DBToUpdate() { return Get("DBToUpdate").toString(); }
  QString DBRefPassword() { return Get("DBRefPassword").toString(); }
  QString DBToUpdatePassword() { return Get("DBToUpdatePassword").toString(); }
  bool AutoShowSummary() { return Get("AutoShowSummary").toBool(); }
  bool RunHide() { return Get("RunHide").toBool(); }
  bool SaveBackup() { return Get("SaveBackup").toBool(); }
  bool ConvertOldVersions() { return Get("ConvertOldVersions").toBool(); }
  int Language() { return Get("Language").toInt(); }
  int RegisterDeletionForWrongValues() { return Get("RegisterDeletionForWrongValues").toInt(); }
  void SetDBRef(const QString& v) { Put("DBRef", v); }
  void SetDBToUpdate(const QString& v) { Put("DBToUpdate", v); }
  void SetDBRefPassword(const QString& v) { Put("DBRefPassword", v); }
  void SetDBToUpdatePassword(const QString& v) { Put("DBToUpdatePassword", v); }
  void SetAutoShowSummary(bool v) { Put("AutoShowSummary", v); }
  void SetRunHide(bool v) { Put("RunHide", v); }
  void SetSaveBackup(bool v) { Put("SaveBackup", v); }
  void SetConvertOldVersions(bool v) { Put("ConvertOldVersions", v); }
  void SetLanguage(int v) { Put("Language", v); }
  void SetRegisterDeletionForWrongValues(int v) { Put("RegisterDeletionForWrongValues", v); }

 private:
  // The getters run through here and log the read before the lookup, so the log keeps the order in
  // which the page asked.
  QVariant Get(const QString& name) {
    log.push_back("get " + name.toStdString());
    return values.value(name);
  }
  // QVariant's text forms make the entries: true becomes "put RunHide=true", 0 becomes "put
  // Language=0", and an empty string leaves nothing after the equals sign.
  void Put(const QString& name, const QVariant& value) {
    log.push_back("put " + name.toStdString() + "=" + value.toString().toStdString());
    values[name] = value;
  }
};

template <typename T>
T& Child(QWidget& page, const char* name) {
  // findChild searches the whole tree under the widget, so this also finds the Apply button inside
  // the dialog's button box. A missing name throws, which fails the test at once instead of
  // passing a null on.
  T* child = page.findChild<T*>(name);
  if (!child) throw std::runtime_error(std::string("no child ") + name);
  return *child;
}

QString Message(int n) { return QString::fromStdString(GetMessage(n)); }

// Picks path in the file dialog, after checking its title, filter and extension.
DialogDriver::Action Choose(const QString& path, const QString& title) {
  // Copies path and title, since the action runs later, when the dialog opens.
  return [path, title](QWidget& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    // A fatal assertion returns from this lambda, not from the test.
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->windowTitle(), title);
    EXPECT_EQ(files->nameFilters().size(), 1);
    EXPECT_TRUE(files->nameFilters().front().endsWith("(*.db *.sqlite *.sqlite3 *.db3)"));
    EXPECT_EQ(files->defaultSuffix(), "db");
    files->selectFile(path);
    // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(files)->accept();
  };
}

constexpr const char* kRefTitle = "Access 97 reference database file";
constexpr const char* kTargetTitle = "Access 97 to update database file";

// ElementsAre compares order and length, so an extra, missing or swapped read fails here too.
TEST(PropertyPageTest, ALoadReadsTheFirstSelectedInItsOrderAndFillsTheBoxes) {
  RecordingControl control;
  PropertyPage page;
  page.SelectionChanged({&control});
  EXPECT_THAT(control.log, ElementsAre("get AutoShowSummary", "get RunHide", "get SaveBackup",
                                       "get ConvertOldVersions", "get DBToUpdate", "get DBRef",
                                       "get DBToUpdatePassword", "get DBRefPassword",
                                       "get RegisterDeletionForWrongValues", "get Language"));
  EXPECT_TRUE(Child<QCheckBox>(page, "chkAutoShowSummary").isChecked());
  EXPECT_FALSE(Child<QCheckBox>(page, "chkRunHide").isChecked());
  EXPECT_TRUE(Child<QCheckBox>(page, "chkSaveBackup").isChecked());
  EXPECT_FALSE(Child<QCheckBox>(page, "chkConvertOldVersions").isChecked());
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBRef").text(), "/data/ref.db");
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBRefPassword").text(), "r-secret");
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBToUpdatePassword").text(), "t-secret");
  // Policy 2 selects the third entry, shown with its number in front.
  EXPECT_EQ(Child<QComboBox>(page, "cmbRegisterDeletionForWrongValues").currentText(),
            "2 - dbuAbortUpdate");
  EXPECT_EQ(Child<QComboBox>(page, "cmbLanguage").currentText(), "1 - dbuEnglish");
  EXPECT_FALSE(page.Changed()) << "a load is no edit";
}

// All ten values are written, although three boxes were touched, so untouched ones come back with
// what the load put there.
TEST(PropertyPageTest, AnApplyWritesTheBoxesInItsOrder) {
  RecordingControl control;
  PropertyPage page;
  page.SelectionChanged({&control});
  Child<QCheckBox>(page, "chkRunHide").click();
  Child<QLineEdit>(page, "txtDBToUpdatePassword").setText("new");
  // setCurrentIndex doesn't emit activated, so this doesn't mark the page changed, but
  // ApplyChanges reads the index directly and writes 0.
  Child<QComboBox>(page, "cmbLanguage").setCurrentIndex(0);
  control.log.clear();
  page.ApplyChanges();
  EXPECT_THAT(control.log,
              ElementsAre("put RunHide=true", "put SaveBackup=true", "put ConvertOldVersions=false",
                          "put AutoShowSummary=true", "put DBToUpdate=", "put DBRef=/data/ref.db",
                          "put DBToUpdatePassword=new", "put DBRefPassword=r-secret",
                          "put RegisterDeletionForWrongValues=2", "put Language=0"));
  EXPECT_FALSE(page.Changed());
}

TEST(PropertyPageTest, WithThePasswordsOffTheyAreNeitherReadNorWrittenAndTheBoxesSayWhy) {
  // The tooltip is compared with English words, so the language is set before SetPasswordsEditable
  // fetches the text.
  SetLanguageBase(kEnglishBase);
  RecordingControl control;
  PropertyPage page;
  // Turned off before the load, so the log shows that the passwords aren't fetched at all, rather
  // than fetched and cleared.
  page.SetPasswordsEditable(false);
  page.SelectionChanged({&control});
  EXPECT_THAT(control.log, ElementsAre("get AutoShowSummary", "get RunHide", "get SaveBackup",
                                       "get ConvertOldVersions", "get DBToUpdate", "get DBRef",
                                       "get RegisterDeletionForWrongValues", "get Language"));
  for (const char* name : {"txtDBRefPassword", "txtDBToUpdatePassword"}) {
    SCOPED_TRACE(name);
    const auto& box = Child<QLineEdit>(page, name);
    EXPECT_FALSE(box.isEnabled());
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_TRUE(box.toolTip().contains("run time"));
  }
  control.log.clear();
  page.ApplyChanges();
  EXPECT_THAT(control.log, ElementsAre("put RunHide=false", "put SaveBackup=true",
                                       "put ConvertOldVersions=false", "put AutoShowSummary=true",
                                       "put DBToUpdate=", "put DBRef=/data/ref.db",
                                       "put RegisterDeletionForWrongValues=2", "put Language=1"));
  // An empty box must not overwrite the stored password; the value is the one the object began
  // with.
  EXPECT_EQ(control.values["DBRefPassword"], "r-secret");
}

// The second widget gets values unlike the first's, so a read or write that went to the wrong one
// would show.
TEST(PropertyPageTest, OnlyTheFirstOfTwoSelectedWidgetsIsReadAndWritten) {
  DBUpdateWidget first;
  DBUpdateWidget second;
  first.SetDBRefPassword("first");
  second.SetDBRefPassword("second");
  second.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  PropertyPage page;
  page.SelectionChanged({&first, &second});
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBRefPassword").text(), "first");
  Child<QLineEdit>(page, "txtDBRefPassword").setText("changed");
  // The enumerator serves as the index because list position and property value are the same
  // number.
  Child<QComboBox>(page, "cmbRegisterDeletionForWrongValues").setCurrentIndex(dbuNoCreate);
  Child<QCheckBox>(page, "chkSaveBackup").click();
  page.ApplyChanges();
  EXPECT_EQ(first.DBRefPassword(), "changed");
  EXPECT_EQ(first.RegisterDeletionForWrongValues(), dbuNoCreate);
  // The click flips the box loaded from the first widget, so a true here and a false below show
  // that one object was written.
  EXPECT_TRUE(first.SaveBackup());
  EXPECT_EQ(second.DBRefPassword(), "second");
  EXPECT_EQ(second.RegisterDeletionForWrongValues(), dbuPromptToUser);
  EXPECT_FALSE(second.SaveBackup());
}

TEST(PropertyPageTest, EveryLoadRebuildsTheListsAndTheCaptionsInTheLanguage) {
  DBUpdateWidget widget;
  PropertyPage page;
  EXPECT_EQ(Child<QPushButton>(page, "cmdChangeDBRef").text(), "&Change");
  EXPECT_EQ(Child<QPushButton>(page, "cmdChangeDBToUpdate").text(), "C&hange");
  // Loads once before the language changes, so that the second load has filled lists and captions
  // to replace.
  page.SelectionChanged({&widget});
  widget.SetLanguage(dbuSpanish);
  page.SelectionChanged({&widget});
  auto& policy = Child<QComboBox>(page, "cmbRegisterDeletionForWrongValues");
  auto& language = Child<QComboBox>(page, "cmbLanguage");
  // Four and not eight entries after two loads: the list was cleared before it was refilled.
  ASSERT_EQ(policy.count(), 4);
  EXPECT_EQ(policy.itemText(0), "0 - dbuAutoDeletion");
  EXPECT_EQ(policy.itemText(1), "1 - dbuNoCreate");
  EXPECT_EQ(policy.itemText(3), "3 - dbuPromptToUser");
  ASSERT_EQ(language.count(), 2);
  EXPECT_EQ(language.itemText(0), "0 - dbuSpanish");
  EXPECT_EQ(language.currentIndex(), dbuSpanish);
  EXPECT_EQ(Child<QPushButton>(page, "cmdChangeDBRef").text(), "Ub&icar");
  // The catalogue is asked without naming a widget, so its language outlives this one and is put
  // back.
  widget.SetLanguage(dbuEnglish);
}

// One language with the captions expected for an empty path and for a chosen one. The & marks the
// access key, which differs between the two buttons in both rows below.
struct CaptionCase {
  int language;
  const char* locate_ref;
  const char* locate_target;
  const char* change_ref;
  const char* change_target;
};

TEST(PropertyPageTest, TheButtonsSayLocateUntilAFileIsChosenThenChange) {
  const CaptionCase cases[] = {
      {dbuEnglish, "L&ocate", "Loca&te", "C&hange", "Chan&ge"},
      {dbuSpanish, "Ub&icar", "U&bicar", "Camb&iar", "Cam&biar"},
  };
  dbupdate::testing::TempDir dir;
  const std::string reference = dir.File("ref.db");
  const std::string target = dir.File("shop.sqlite");
  // The files must exist, since a path that isn't a normal file is refused with a message.
  dbupdate::testing::MakeDatabaseFile(reference, dbupdate::testing::kReferenceSql);
  dbupdate::testing::MakeDatabaseFile(target, dbupdate::testing::kTargetSql);
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.language);
    DBUpdateWidget widget;
    widget.SetLanguage(c.language);
    PropertyPage page;
    page.SelectionChanged({&widget});
    auto& ref_button = Child<QPushButton>(page, "cmdChangeDBRef");
    auto& target_button = Child<QPushButton>(page, "cmdChangeDBToUpdate");
    EXPECT_EQ(ref_button.text(), QString::fromUtf8(c.locate_ref));
    EXPECT_EQ(target_button.text(), QString::fromUtf8(c.locate_target));
    // Both answers are queued first: click() returns after the dialog closes, so no line of the
    // test could run in between to answer it.
    DialogDriver driver;
    driver.Then(Choose(QString::fromStdString(reference), kRefTitle))
        .Then(Choose(QString::fromStdString(target), kTargetTitle));
    ref_button.click();
    EXPECT_EQ(ref_button.text(), QString::fromUtf8(c.change_ref));
    // The other button still offers to locate: a caption follows its own path.
    EXPECT_EQ(target_button.text(), QString::fromUtf8(c.locate_target));
    target_button.click();
    EXPECT_EQ(target_button.text(), QString::fromUtf8(c.change_target));
    EXPECT_TRUE(page.Changed());
    EXPECT_EQ(widget.DBRef(), "") << "nothing reaches the control before Apply";
    page.ApplyChanges();
    EXPECT_EQ(widget.DBRef().toStdString(), reference);
    EXPECT_EQ(widget.DBToUpdate().toStdString(), target);
  }
  SetLanguageBase(kEnglishBase);
}

TEST(PropertyPageTest, AMissingFileShowsFileNotFoundAndChangesNothing) {
  dbupdate::testing::TempDir dir;
  DBUpdateWidget widget;
  // old.db isn't created either; a load takes the path as it is, and the file check belongs to the
  // choosing.
  widget.SetDBToUpdate(QString::fromStdString(dir.File("old.db")));
  PropertyPage page;
  page.SelectionChanged({&widget});
  DialogDriver driver;
  driver.Then(Choose(QString::fromStdString(dir.File("missing.db")), kTargetTitle))
      .Then(DialogDriver::Press(1));
  Child<QPushButton>(page, "cmdChangeDBToUpdate").click();
  ASSERT_EQ(driver.seen().size(), 2u);
  EXPECT_EQ(driver.seen()[1].kind, "box");
  EXPECT_EQ(driver.seen()[1].text, Message(19));
  EXPECT_EQ(driver.seen()[1].style, 0);
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBToUpdate").text().toStdString(), dir.File("old.db"));
  EXPECT_FALSE(page.Changed());
}

struct EditCase {
  const char* name;
  // A plain function pointer suffices, as the lambdas capture nothing and get the page passed in.
  void (*edit)(PropertyPage& page);
};

TEST(PropertyPageTest, EveryEditSetsTheChangedStateThatEnablesApply) {
  const EditCase cases[] = {
      {"AutoShowSummary",
       [](PropertyPage& p) { Child<QCheckBox>(p, "chkAutoShowSummary").click(); }},
      {"RunHide", [](PropertyPage& p) { Child<QCheckBox>(p, "chkRunHide").click(); }},
      {"SaveBackup", [](PropertyPage& p) { Child<QCheckBox>(p, "chkSaveBackup").click(); }},
      {"ConvertOldVersions",
       [](PropertyPage& p) { Child<QCheckBox>(p, "chkConvertOldVersions").click(); }},
      {"reference password",
       [](PropertyPage& p) { QTest::keyClick(&Child<QLineEdit>(p, "txtDBRefPassword"), 'x'); }},
      {"target password",
       [](PropertyPage& p) {
         QTest::keyClick(&Child<QLineEdit>(p, "txtDBToUpdatePassword"), 'x');
       }},
      {"policy",
       [](PropertyPage& p) {
         // activated is emitted by hand, since setCurrentIndex wouldn't raise it and the page
         // listens to nothing else on its lists.
         auto& list = Child<QComboBox>(p, "cmbRegisterDeletionForWrongValues");
         emit list.activated(1);
       }},
      {"language", [](PropertyPage& p) { emit Child<QComboBox>(p, "cmbLanguage").activated(1); }},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh widget and dialog per case, so a changed state left by one edit can't hide that the
    // next one fails to set it.
    DBUpdateWidget widget;
    PropertyPageDialog dialog({&widget});
    PropertyPage& page = dialog.page();
    dialog.show();
    auto& apply = Child<QPushButton>(dialog, "cmdApply");
    EXPECT_FALSE(apply.isEnabled());
    c.edit(page);
    EXPECT_TRUE(page.Changed());
    EXPECT_TRUE(apply.isEnabled());
    // The click runs ApplyChanges, whose cleared state comes back through ChangedStateChanged and
    // disables the button again.
    apply.click();
    EXPECT_FALSE(page.Changed());
    EXPECT_FALSE(apply.isEnabled());
  }
}

TEST(PropertyPageTest, TheSameFileChosenAgainStillMarksThePageChanged) {
  dbupdate::testing::TempDir dir;
  const std::string reference = dir.File("ref.db");
  dbupdate::testing::MakeDatabaseFile(reference, dbupdate::testing::kReferenceSql);
  DBUpdateWidget widget;
  widget.SetDBRef(QString::fromStdString(reference));
  PropertyPage page;
  page.SelectionChanged({&widget});
  DialogDriver driver;
  // Accepts without selecting, so the path preset by the page is the one chosen. The box's text
  // stays the same, and the page has to mark the change itself.
  driver.Then([&](QWidget& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->selectedFiles().value(0).toStdString(), reference) << "starts at the path";
    static_cast<QDialog*>(files)->accept();
  });
  driver.Then(DialogDriver::Escape());
  Child<QPushButton>(page, "cmdChangeDBRef").click();
  EXPECT_TRUE(page.Changed());
  // The reload clears the changed state, so the final check sees the effect of the cancelled
  // dialog alone.
  page.SelectionChanged({&widget});
  Child<QPushButton>(page, "cmdChangeDBRef").click();
  EXPECT_FALSE(page.Changed()) << "a cancelled dialog is no edit";
}

TEST(PropertyPageTest, LabelsLeadToTheirBoxesInTabOrderAndPathsCannotBeTyped) {
  PropertyPage page;
  const std::pair<const char*, const char*> buddies[] = {
      {"lblDBRef", "txtDBRef"},
      {"lblDBRefPassword", "txtDBRefPassword"},
      {"lblDBToUpdate", "txtDBToUpdate"},
      {"lblDBToUpdatePassword", "txtDBToUpdatePassword"},
      {"lblRegisterDeletionForWrongValues", "cmbRegisterDeletionForWrongValues"},
      {"lblLanguage", "cmbLanguage"},
  };
  for (const auto& [label, box] : buddies) {
    // A buddy is what makes a label's access key move the focus, so each label must point at its
    // own box.
    EXPECT_EQ(Child<QLabel>(page, label).buddy()->objectName(), box);
    EXPECT_TRUE(Child<QLabel>(page, label).alignment() & Qt::AlignRight);
  }
  EXPECT_EQ(Child<QLabel>(page, "lblRegisterDeletionForWrongValues").text(),
            "RegisterDeletion&ForWrongValues:");
  EXPECT_TRUE(Child<QLineEdit>(page, "txtDBRef").isReadOnly());
  EXPECT_TRUE(Child<QLineEdit>(page, "txtDBToUpdate").isReadOnly());
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBRefPassword").echoMode(), QLineEdit::Password);
  EXPECT_EQ(Child<QLineEdit>(page, "txtDBToUpdatePassword").echoMode(), QLineEdit::Password);
  // The same sequence that BuildLayout passes to setTabOrder; the two lists have to change
  // together.
  const char* order[] = {"txtDBRef",
                         "cmdChangeDBRef",
                         "txtDBRefPassword",
                         "txtDBToUpdate",
                         "cmdChangeDBToUpdate",
                         "txtDBToUpdatePassword",
                         "cmbRegisterDeletionForWrongValues",
                         "cmbLanguage",
                         "chkAutoShowSummary",
                         "chkRunHide",
                         "chkSaveBackup",
                         "chkConvertOldVersions"};
  page.show();
  QWidget* at = &Child<QWidget>(page, order[0]);
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // The focus chain also holds widgets that Tab doesn't stop at, such as labels; the loop steps
    // past those without a focus policy or hidden in the page until the next real stop.
    at = at->nextInFocusChain();
    while (at->focusPolicy() == Qt::NoFocus || !at->isVisibleTo(&page)) at = at->nextInFocusChain();
    EXPECT_EQ(at->objectName(), order[i]) << "after " << order[i - 1];
  }
}

}  // namespace
}  // namespace dbupdate::qt

#include "property_page_test.moc"
