/*
 * Builds the two context menu actions of a control and runs the property page behind the first.
 * Designer asks the factory for an object's extension; a control gets a menu tied to it, any other
 * object null. The page works on the controls selected on the form and writes through the form. A
 * QPointer holds the widget, so an action triggered after the widget is gone does nothing.
 */
#include "qt/designer/task_menu.h"

#include <QAction>
#include <QDesignerFormWindowCursorInterface>
#include <QDesignerFormWindowInterface>

#include "qt/dbupdate_widget.h"
#include "qt/designer/designer_form.h"
#include "qt/property_page_dialog.h"
#include "qt/texts.h"

namespace dbupdate::qt {

// The captions are read once, here, so a later change of language does not reach an existing menu.
DBUpdateTaskMenu::DBUpdateTaskMenu(DBUpdateWidget& widget, QObject* parent)
    : QObject(parent),
      widget_(&widget),
      properties_(new QAction(Text(QtText::kPropertiesMenu), this)),
      about_(new QAction(Text(QtText::kAboutMenu), this)) {
  properties_->setObjectName("actionProperties");
  about_->setObjectName("actionAbout");
  connect(properties_, &QAction::triggered, this, &DBUpdateTaskMenu::ShowProperties);
  connect(about_, &QAction::triggered, this, [this] {
    if (widget_) widget_->About();
  });
}

QAction* DBUpdateTaskMenu::preferredEditAction() const { return properties_; }

QList<QAction*> DBUpdateTaskMenu::taskActions() const { return {properties_, about_}; }

QList<QObject*> DBUpdateTaskMenu::Selection() const {
  QList<QObject*> selection;
  QDesignerFormWindowInterface* form =
      widget_ ? QDesignerFormWindowInterface::findFormWindow(widget_.data()) : nullptr;
  // A control that is not on a form has no form window, and goes on to the fallback below.
  if (form && form->cursor()) {
    QDesignerFormWindowCursorInterface& cursor = *form->cursor();
    for (int i = 0; i < cursor.selectedWidgetCount(); ++i) {
      // Other widgets are skipped: two controls selected with a label give a list of two.
      if (auto* control = qobject_cast<DBUpdateWidget*>(cursor.selectedWidget(i))) {
        selection.append(control);
      }
    }
  }
  if (selection.isEmpty() && widget_) selection.append(widget_.data());
  return selection;
}

void DBUpdateTaskMenu::ShowProperties() {
  if (!widget_) return;
  PropertyPageDialog dialog(Selection(), widget_->window());
  // Set before exec(), which blocks until the page closes.
  dialog.page().SetWriter(&WriteOnForm);
  // A .ui file, and the program built from it, would hold them in clear.
  dialog.page().SetPasswordsEditable(false);
  dialog.exec();
}

DBUpdateTaskMenuFactory::DBUpdateTaskMenuFactory(QExtensionManager* parent)
    : QExtensionFactory(parent) {}

QObject* DBUpdateTaskMenuFactory::createExtension(QObject* object, const QString& iid,
                                                  QObject* parent) const {
  auto* widget = qobject_cast<DBUpdateWidget*>(object);
  // The iid is checked too, since a factory can be asked for other kinds of extension.
  if (!widget || iid != Q_TYPEID(QDesignerTaskMenuExtension)) return nullptr;
  return new DBUpdateTaskMenu(*widget, parent);
}

}  // namespace dbupdate::qt
