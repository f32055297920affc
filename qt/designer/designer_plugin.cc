/*
 * Tells Qt Designer what it needs to offer the control: class name, group, help texts, header,
 * picture and the XML a drop starts from. Designer calls initialize() to hook up the context menu,
 * and createWidget() for an instance, which goes through PrepareForDesigner() with its parent
 * before Designer gets it.
 */
#include "qt/designer/designer_plugin.h"

#include <QDesignerFormEditorInterface>
#include <QExtensionManager>

#include "qt/dbupdate_widget.h"
#include "qt/designer/designer_form.h"
#include "qt/designer/task_menu.h"
#include "qt/resources.h"

namespace dbupdate::qt {

DBUpdateDesignerPlugin::DBUpdateDesignerPlugin(QObject* parent) : QObject(parent) {}

QString DBUpdateDesignerPlugin::name() const { return "dbupdate::DBUpdateWidget"; }

QString DBUpdateDesignerPlugin::group() const { return "dbupdate"; }

QString DBUpdateDesignerPlugin::toolTip() const {
  return "DBUpdate: brings a database's schema into line with a reference";
}

QString DBUpdateDesignerPlugin::whatsThis() const {
  return "Set DBRef and DBToUpdate, then call Update() to bring the schema of the database "
         "to update into line with the reference database, keeping its data.";
}

QString DBUpdateDesignerPlugin::includeFile() const { return "qt/dbupdate_widget.h"; }

QIcon DBUpdateDesignerPlugin::icon() const { return QIcon(ControlPicture()); }

// The class attribute has to equal name(), by which Designer matches the XML to this plugin.
QString DBUpdateDesignerPlugin::domXml() const {
  return R"(<ui language="c++">
 <widget class="dbupdate::DBUpdateWidget" name="DBUpdate1"/>
</ui>
)";
}

QWidget* DBUpdateDesignerPlugin::createWidget(QWidget* parent) {
  auto* widget = new DBUpdateWidget(parent);
  PrepareForDesigner(*widget, parent);
  return widget;
}

void DBUpdateDesignerPlugin::initialize(QDesignerFormEditorInterface* core) {
  // A further call, for whichever editor, does nothing, so the menu factory is registered once,
  // with the first editor's extension manager, which is also its parent.
  if (initialized_) return;
  QExtensionManager* manager = core->extensionManager();
  manager->registerExtensions(new DBUpdateTaskMenuFactory(manager),
                              Q_TYPEID(QDesignerTaskMenuExtension));
  initialized_ = true;
}

}  // namespace dbupdate::qt
