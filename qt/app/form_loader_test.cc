/*
 * Loads the example form and runs real updates through its button, then checks how loading fails.
 * The databases are made from SQL scripts in a temporary folder, and the form's own file names are
 * replaced by paths there before the first click. The first run must make the expected changes,
 * and the second must find none. Each summary is closed by a driver step queued in advance, since
 * the click does not return before that.
 */
#include "qt/app/form_loader.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "dbupdate/counters.h"
#include "messages/catalogue.h"
#include "qt/dbupdate_widget.h"
#include "tests/support/native_schema.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/sqlite_shell.h"
#include "tests/support/temp_dir.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;

// The SQL scripts lie in the same folder as the example form, so its path leads to them.
std::string ExampleFile(const char* name) {
  return QFileInfo(DBUPDATE_EXAMPLE_FORM).absolutePath().toStdString() + "/" + name;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FormLoaderTest, TheExampleFormDrivesARealUpdateWithTheSettingsItHolds) {
  dbupdate::testing::TempDir dir;
  const std::string reference = dir.File("shop-v2-reference.db");
  const std::string target = dir.File("shop.db");
  dbupdate::testing::MakeWithShell(reference, ReadText(ExampleFile("shop-v2.sql")));
  dbupdate::testing::MakeWithShell(target, ReadText(ExampleFile("shop-v1.sql")));
  const std::string products = "SELECT count(*) FROM \"Products\";";
  // Taken before the update and compared after it, to show that the rows of a table that stays are
  // kept.
  const std::string rows_before = dbupdate::testing::RunShell(target, products).out;

  QString error;
  std::unique_ptr<QWidget> form(LoadForm(DBUPDATE_EXAMPLE_FORM, nullptr, error));
  ASSERT_NE(form, nullptr) << error.toStdString();
  auto* control = form->findChild<DBUpdateWidget*>("DBUpdate1");
  ASSERT_NE(control, nullptr);
  // These values come from the form file alone; nothing in the test has set them yet.
  EXPECT_EQ(control->DBRef(), "shop-v2-reference.db");
  EXPECT_EQ(control->DBToUpdate(), "shop.db");
  EXPECT_TRUE(control->AutoShowSummary());
  EXPECT_TRUE(control->SaveBackup());
  EXPECT_TRUE(control->FirstMessageShown());
  // From here on the control works on the temporary copies.
  control->SetDBRef(QString::fromStdString(reference));
  control->SetDBToUpdate(QString::fromStdString(target));

  // Each click runs an update and shows its summary; the second finds
  // nothing left to change.
  DialogDriver driver;
  driver.Then(DialogDriver::Press(1)).Then(DialogDriver::Press(1));
  form->show();
  auto* update = form->findChild<QPushButton*>("cmdUpdate");
  update->click();
  EXPECT_FALSE(control->LastError().has_value());
  EXPECT_EQ(control->AddedTables(), 1);
  EXPECT_EQ(control->AddedRelations(), 1);
  EXPECT_EQ(control->DeletedTables(), 1);
  EXPECT_EQ(dbupdate::testing::RunShell(target, products).out, rows_before);
  // The form switches SaveBackup on, so the copy stays beside the target, with .bak in place of
  // .db.
  EXPECT_TRUE(std::filesystem::exists(dir.File("shop.bak")));
  update->click();
  ASSERT_EQ(driver.seen().size(), 2u);
  EXPECT_TRUE(driver.seen()[0].text.startsWith(QString::fromStdString(GetMessage(44))));
  // Counters describe the latest run only: after the second click those whose names begin with
  // "Passes" read 1, and the others are back to 0.
  for (std::string_view counter : kCounterNames) {
    const bool pass = counter.substr(0, 6) == "Passes";
    EXPECT_EQ(control->property(std::string(counter).c_str()).toInt(), pass ? 1 : 0) << counter;
  }
}

TEST(FormLoaderTest, AFileThatIsNoFormGivesNoWidgetAndItsReason) {
  dbupdate::testing::TempDir dir;
  const std::string not_xml = dir.File("notes.ui");
  std::ofstream(not_xml) << "this is not a form";
  // The two paths fail at different steps: the missing file cannot be opened, while notes.ui opens
  // but is refused by the loader.
  for (const std::string& path : {dir.File("missing.ui"), not_xml}) {
    SCOPED_TRACE(path);
    QString error;
    EXPECT_EQ(LoadForm(QString::fromStdString(path), nullptr, error), nullptr);
    EXPECT_TRUE(error.startsWith(QString::fromStdString(path) + ": ")) << error.toStdString();
    // The 2 stands for the ": " after the path, so a reason of at least one character must follow.
    EXPECT_GT(error.size(), static_cast<qsizetype>(path.size()) + 2);
  }
}

}  // namespace
}  // namespace dbupdate::qt
