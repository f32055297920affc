// The control's entries in the context menu Qt Designer shows for it on a
// form: "Properties..." opens the property page over the first selected
// control, and what it applies goes through the form (WriteOnForm), the
// passwords left out, since the form would keep them in clear;
// "About..." shows the About box. The factory gives the menu to Designer
// for each DBUpdateWidget.
#pragma once

#include <QDesignerTaskMenuExtension>
#include <QExtensionFactory>
#include <QList>
#include <QPointer>

class QAction;

namespace dbupdate {
class DBUpdateWidget;
}

namespace dbupdate::qt {

class DBUpdateTaskMenu : public QObject, public QDesignerTaskMenuExtension {
  Q_OBJECT
  Q_INTERFACES(QDesignerTaskMenuExtension)

 public:
  DBUpdateTaskMenu(DBUpdateWidget& widget, QObject* parent);

  QAction* preferredEditAction() const override;
  QList<QAction*> taskActions() const override;

  // Shows the property page over the selection, modally.
  void ShowProperties();

 private:
  // The form's selected controls, the one the menu is for when none is.
  QList<QObject*> Selection() const;

  QPointer<DBUpdateWidget> widget_;
  QAction* properties_;
  QAction* about_;
};

class DBUpdateTaskMenuFactory : public QExtensionFactory {
  Q_OBJECT

 public:
  explicit DBUpdateTaskMenuFactory(QExtensionManager* parent);

 protected:
  QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};

}  // namespace dbupdate::qt
