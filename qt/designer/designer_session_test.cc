// The plugin inside Designer's own form editor, as Designer runs it: the
// built module loaded by Designer's plugin manager, a form window holding
// the control, what the form saves.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesignerActionEditorInterface>
#include <QDesignerComponents>
#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerFormWindowManagerInterface>
#include <QDesignerIntegration>
#include <QDesignerObjectInspectorInterface>
#include <QDesignerPropertyEditorInterface>
#include <QDesignerTaskMenuExtension>
#include <QDesignerWidgetBoxInterface>
#include <QDir>
#include <QExtensionManager>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <memory>

#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/first_message_setting.h"

namespace dbupdate::qt {
namespace {

using testing::DialogDriver;

// With stdset="0" the property is set by name through setProperty() instead of a setter. The XML
// says nothing of pFirstMessageShown, so the loaded control starts with the flag false.
constexpr const char* kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <widget class="dbupdate::DBUpdateWidget" name="DBUpdate1">
   <property name="DBRef" stdset="0">
    <string>ref.db</string>
   </property>
  </widget>
 </widget>
</ui>
)";

// One form editor for all the tests, as Designer has one: a plugin is
// initialised once, for the editor it first meets.
struct Session {
  Session() {
    // Designer looks for plugins in the "designer" folder of each library path, so the path to add
    // is the parent of the module's own directory: for a module in lib/designer it is
    // lib/designer/.., that is lib. It has to be added before the form editor is created with its
    // plugin manager.
    QCoreApplication::addLibraryPath(QFileInfo(DBUPDATE_DESIGNER_PLUGIN).dir().absolutePath() +
                                     "/..");
    QDesignerComponents::initializeResources();
    core = QDesignerComponents::createFormEditor(nullptr);
    QDesignerComponents::createTaskMenu(core, core);
    QDesignerComponents::initializePlugins(core);
    core->setWidgetBox(QDesignerComponents::createWidgetBox(core, tools.get()));
    core->setPropertyEditor(QDesignerComponents::createPropertyEditor(core, tools.get()));
    core->setObjectInspector(QDesignerComponents::createObjectInspector(core, tools.get()));
    core->setActionEditor(QDesignerComponents::createActionEditor(core, tools.get()));
    // Owned by its parent, the core, and deleted with it.
    new QDesignerIntegration(core, core);
  }
  // Designer's tool windows go before the editor they use.
  ~Session() {
    // Reset by hand, because members are destroyed only after the destructor's body, which would
    // be after the core is gone.
    window.reset();
    tools.reset();
    delete core;
  }

  // Made by its initialiser, before the constructor's body runs, since the body already needs it
  // as the parent of the tool windows.
  std::unique_ptr<QWidget> tools = std::make_unique<QWidget>();
  // The parent of each test's form window: showing it shows the form and the control on it.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QDesignerFormEditorInterface* core = nullptr;
};

// The tests share one Session, and each gets a form window of its own, made in SetUp() and deleted
// in TearDown().
class DesignerSessionTest : public ::testing::Test {
 protected:
  // Made here and not by a static initialiser, since widgets need the application object to exist.
  static void SetUpTestSuite() { session_ = new Session; }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    core_ = session_->core;
    form_ = core_->formWindowManager()->createFormWindow(session_->window.get());
    core_->formWindowManager()->setActiveFormWindow(form_);
  }
  void TearDown() override { delete form_; }

  // Valid only after setContents(), as it goes through the main container. It is looked up at each
  // use, so no pointer to a replaced widget is kept.
  QWidget* Control() { return form_->mainContainer()->findChild<QWidget*>("DBUpdate1"); }

  static Session* session_;
  QDesignerFormEditorInterface* core_ = nullptr;
  QDesignerFormWindowInterface* form_ = nullptr;
};

Session* DesignerSessionTest::session_ = nullptr;

TEST_F(DesignerSessionTest, TheFirstShowOfAPlacedControlIntroducesItAndTheFormSavesTheFlag) {
  testing::FirstMessageSetting never_answered(std::nullopt);
  DialogDriver driver;
  // Queued before the form is shown: the dialog is modal and waits for an answer, so the click has
  // to be ready by then.
  driver.Then(DialogDriver::Click("cmdOk"));
  ASSERT_TRUE(form_->setContents(kForm));
  // Cleared after loading, so that a dirty form further down can only come from the introduction.
  form_->setDirty(false);
  ASSERT_NE(Control(), nullptr);
  EXPECT_FALSE(Control()->property("pFirstMessageShown").toBool());
  session_->window->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(driver.seen().size(), 1u);
  EXPECT_EQ(driver.seen()[0].kind, "frmFirstMessage");
  EXPECT_TRUE(form_->isDirty());
  // The form writes out the flag, so a form loaded from this text would not introduce the control
  // again.
  EXPECT_TRUE(form_->contents().contains("pFirstMessageShown")) << form_->contents().toStdString();
}

TEST_F(DesignerSessionTest, ThePageFromTheMenuAppliesThroughTheFormAndLeavesThePasswordsOut) {
  ASSERT_TRUE(form_->setContents(kForm));
  form_->setDirty(false);
  ASSERT_NE(Control(), nullptr);
  // Reaches the menu through the factory that the plugin registered in initialize().
  auto* menu = qt_extension<QDesignerTaskMenuExtension*>(core_->extensionManager(), Control());
  ASSERT_NE(menu, nullptr);
  // Set on the widget directly, so there is a password that the saved form could give away.
  Control()->setProperty("DBRefPassword", "r-secret");
  DialogDriver driver;
  driver.Then([](QWidget& dialog) {
    dialog.findChild<QCheckBox*>("chkRunHide")->click();
    DialogDriver::Click("cmdOk")(dialog);
  });
  menu->preferredEditAction()->trigger();
  ASSERT_EQ(driver.seen().size(), 1u);
  EXPECT_TRUE(Control()->property("RunHide").toBool());
  EXPECT_TRUE(form_->isDirty());
  const QString saved = form_->contents();
  // The pattern allows for further attributes after the name, such as stdset, and for white space
  // before the value.
  EXPECT_TRUE(
      saved.contains(QRegularExpression("<property name=\"RunHide\"[^>]*>\\s*<bool>true</bool>")))
      << saved.toStdString();
  // "Password" is part of both property names, so neither may be saved, not even with an empty
  // value.
  EXPECT_FALSE(saved.contains("Password")) << saved.toStdString();
}

}  // namespace
}  // namespace dbupdate::qt
