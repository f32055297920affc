// The plugin is tested as Designer meets it: the built module, loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QXmlStreamReader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

#include "dbupdate/counters.h"
#include "tests/support/qt/dialog_driver.h"
#include "tests/support/qt/first_message_setting.h"

namespace dbupdate::qt {
namespace {

using ::testing::ElementsAreArray;

// The built plugin, loaded as Designer loads it.
QDesignerCustomWidgetInterface* LoadPlugin(QPluginLoader& loader) {
  // The module's path is a macro set by the build.
  loader.setFileName(DBUPDATE_DESIGNER_PLUGIN);
  if (!loader.load()) {
    ADD_FAILURE() << loader.errorString().toStdString();
    return nullptr;
  }
  // The cast goes by the interface's IID, so a module of another kind gives null here, and the
  // tests stop on that. The loader's destructor does not unload the module, so the instance stays
  // alive for later tests and is not theirs to delete.
  return qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
}

// The class the widget box's XML places, and its object name.
std::pair<QString, QString> PlacedWidget(const QString& xml) {
  QXmlStreamReader reader(xml);
  // Each call goes one level deeper, since no element is read to its end: first ui, then the
  // widget in it. It gives false at an end tag, so a widget that follows a closed sibling would
  // not be found.
  while (reader.readNextStartElement()) {
    if (reader.name() == u"widget") {
      return {reader.attributes().value("class").toString(),
              reader.attributes().value("name").toString()};
    }
  }
  return {};
}

// The control's own properties, in the order its class declares them.
std::vector<std::string> OwnProperties(const QObject& object, bool writable_only) {
  std::vector<std::string> names;
  const QMetaObject* meta = object.metaObject();
  // Property indices run from the base classes down to the object's own class, so starting at
  // QWidget's count leaves out what is inherited from QWidget and QObject.
  for (int i = QWidget::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    if (!writable_only || meta->property(i).isWritable()) names.push_back(meta->property(i).name());
  }
  return names;
}

// In declaration order, because the test compares whole lists: a settable property added to the
// class, or moved in it, has to be added or moved here too.
const std::vector<std::string> kSettable = {"DBRef",
                                            "DBToUpdate",
                                            "DBRefPassword",
                                            "DBToUpdatePassword",
                                            "AutoShowSummary",
                                            "RunHide",
                                            "SaveBackup",
                                            "ConvertOldVersions",
                                            "Language",
                                            "RegisterDeletionForWrongValues",
                                            "pFirstMessageShown"};

TEST(DesignerPluginTest, DesignerFindsTheControlInItsOwnGroupWithItsPicture) {
  QPluginLoader loader;
  QDesignerCustomWidgetInterface* plugin = LoadPlugin(loader);
  ASSERT_NE(plugin, nullptr);
  // The IID is read from the metadata embedded in the module.
  EXPECT_EQ(loader.metaData().value("IID").toString(), QDesignerCustomWidgetInterface_iid);
  EXPECT_EQ(plugin->name(), "dbupdate::DBUpdateWidget");
  EXPECT_EQ(plugin->group(), "dbupdate");
  EXPECT_FALSE(plugin->isContainer());
  EXPECT_EQ(plugin->includeFile(), "qt/dbupdate_widget.h");
  const QList<QSize> sizes = plugin->icon().availableSizes();
  EXPECT_THAT(std::vector<QSize>(sizes.begin(), sizes.end()), ElementsAreArray({QSize(32, 32)}));
  // The XML has to place the very class that name() reports.
  EXPECT_EQ(PlacedWidget(plugin->domXml()), std::make_pair(plugin->name(), QString("DBUpdate1")));
}

TEST(DesignerPluginTest, TheWidgetItMakesListsTheControlsPropertiesByName) {
  QPluginLoader loader;
  QDesignerCustomWidgetInterface* plugin = LoadPlugin(loader);
  ASSERT_NE(plugin, nullptr);
  // Made without a parent, the widget belongs to the test.
  std::unique_ptr<QWidget> widget(plugin->createWidget(nullptr));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(QString(widget->metaObject()->className()), plugin->name());
  // The full list is the settable properties, then ElapsedTime, then the counters. These last are
  // read-only, so the comparison with writable_only gets back kSettable alone.
  std::vector<std::string> all = kSettable;
  all.push_back("ElapsedTime");
  all.insert(all.end(), kCounterNames.begin(), kCounterNames.end());
  EXPECT_EQ(OwnProperties(*widget, false), all);
  EXPECT_EQ(OwnProperties(*widget, true), kSettable);
  // The passwords stay out of the property editor and of the forms.
  const QMetaObject* meta = widget->metaObject();
  // Two of the eleven names contain "Password" and must not be designable; the other nine must be.
  for (const std::string& name : kSettable) {
    const bool password = name.find("Password") != std::string::npos;
    EXPECT_EQ(meta->property(meta->indexOfProperty(name.c_str())).isDesignable(), !password)
        << name;
  }
  // What the property editor writes, the widget takes.
  EXPECT_TRUE(widget->setProperty("DBToUpdate", "shop.db"));
  // Reading back completes the check: for a name the class does not declare, setProperty() keeps a
  // dynamic property but returns false.
  EXPECT_EQ(widget->property("DBToUpdate").toString(), "shop.db");
}

TEST(DesignerPluginTest, AWidgetMadeOffAFormNeverShowsTheIntroduction) {
  // A widget Designer drags or previews is not a placed control.
  testing::FirstMessageSetting never_answered(std::nullopt);
  QPluginLoader loader;
  QDesignerCustomWidgetInterface* plugin = LoadPlugin(loader);
  ASSERT_NE(plugin, nullptr);
  QWidget decoration;
  QWidget* widget = plugin->createWidget(&decoration);
  // There is no form window above this parent, so the flag is already set when createWidget()
  // returns and the first show has nothing to introduce.
  EXPECT_TRUE(widget->property("pFirstMessageShown").toBool());
  testing::DialogDriver driver;
  decoration.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(driver.seen().empty());
  // Still unset: the flag was set on the widget alone, and no answer was stored.
  EXPECT_EQ(testing::FirstMessageSetting::Read(), std::nullopt);
}

}  // namespace
}  // namespace dbupdate::qt
