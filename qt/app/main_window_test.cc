/*
 * Plays the user of the main window: it finds child widgets by object name, clicks or activates
 * them, then checks both what the window shows and what its control holds. A click runs its
 * handler before it returns, so the answers to dialogs are queued in a DialogDriver beforehand.
 * One test makes two database files and updates successfully; the other reaches an error without
 * choosing files.
 */
#include "qt/app/main_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "messages/catalogue.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/run_fixture.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;

// Picks path in the file dialog, after checking that it offers SQLite files.
DialogDriver::Action Choose(const std::string& path) {
  // The lambda keeps its own copy of path, since it runs after Choose has returned.
  return [path](QWidget& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->nameFilters().front().contains("*.db *.sqlite *.sqlite3 *.db3"));
    files->selectFile(QString::fromStdString(path));
    // accept() is protected in QFileDialog but public in QDialog; being virtual, the call still
    // runs QFileDialog's version.
    static_cast<QDialog*>(files)->accept();
  };
}

TEST(MainWindowTest, FilesChosenInTheDialogAndAnUpdateShowTheSummaryAndTheOutcome) {
  dbupdate::testing::TempDir dir;
  const std::string reference = dir.File("ref.db");
  const std::string target = dir.File("shop.db");
  dbupdate::testing::MakeDatabaseFile(reference, dbupdate::testing::kReferenceSql);
  dbupdate::testing::MakeDatabaseFile(target, dbupdate::testing::kTargetSql);
  MainWindow window;
  window.show();
  DialogDriver driver;
  // Answers are used in order: reference dialog, target dialog, then the summary that
  // chkAutoShowSummary brings up.
  driver.Then(Choose(reference)).Then(Choose(target)).Then(DialogDriver::Press(1));
  window.findChild<QPushButton*>("cmdBrowseDBRef")->click();
  window.findChild<QPushButton*>("cmdBrowseDBToUpdate")->click();
  EXPECT_EQ(window.control().DBRef().toStdString(), reference);
  EXPECT_EQ(window.control().DBToUpdate().toStdString(), target);
  window.findChild<QCheckBox*>("chkAutoShowSummary")->setChecked(true);
  EXPECT_TRUE(window.control().AutoShowSummary());
  window.findChild<QPushButton*>("cmdUpdate")->click();
  ASSERT_EQ(driver.seen().size(), 3u);
  EXPECT_TRUE(driver.seen()[2].text.startsWith(QString::fromStdString(GetMessage(44))));
  EXPECT_TRUE(window.findChild<QLabel*>("lblOutcome")->text().startsWith("Structure updated."));
  EXPECT_EQ(window.control().AddedTables(), 1);
}

TEST(MainWindowTest, ABadFileNameShowsItsErrorAndTheFieldsFollowTheLanguage) {
  MainWindow window;
  // setCurrentIndex() would not emit activated, which Qt keeps for a user's choice, so the signal
  // is emitted directly.
  window.findChild<QComboBox*>("cmbLanguage")->activated(dbuSpanish);
  EXPECT_EQ(window.control().Language(), dbuSpanish);
  EXPECT_EQ(window.findChild<QPushButton*>("cmdUpdate")->text(), "Ac&tualizar");
  window.findChild<QPushButton*>("cmdUpdate")->click();
  EXPECT_EQ(window.findChild<QLabel*>("lblOutcome")->text(),
            "Error 4567: " + QString::fromStdString(GetMessage(20) + GetMessage(84)));
  window.findChild<QComboBox*>("cmbRegisterDeletionForWrongValues")->activated(dbuAbortUpdate);
  EXPECT_EQ(window.control().RegisterDeletionForWrongValues(), dbuAbortUpdate);
  // Bypasses the combo box, so the new caption shows that the window follows the control.
  window.control().SetLanguage(dbuEnglish);
  EXPECT_EQ(window.findChild<QPushButton*>("cmdUpdate")->text(), "Up&date");
}

}  // namespace
}  // namespace dbupdate::qt
