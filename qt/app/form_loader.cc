/*
 * Loads a Designer form with QUiLoader, but makes the DBUpdate controls itself.
 */
#include "qt/app/form_loader.h"

#include <QFile>

#include "qt/dbupdate_widget.h"

namespace dbupdate::qt {

FormLoader::FormLoader(QObject* parent) : QUiLoader(parent) {
  // Designer's plugins, ours among them, stay out of this program.
  clearPluginPaths();
}

QWidget* FormLoader::createWidget(const QString& class_name, QWidget* parent, const QString& name) {
  // className() is the qualified name, dbupdate::DBUpdateWidget, and the form must spell the class
  // the same way.
  if (class_name != DBUpdateWidget::staticMetaObject.className()) {
    return QUiLoader::createWidget(class_name, parent, name);
  }
  auto* widget = new DBUpdateWidget(parent);
  widget->setObjectName(name);
  return widget;
}

// Sets error only on failure. With a null parent the caller owns the form, which outlives the
// local loader.
QWidget* LoadForm(const QString& path, QWidget* parent, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = path + ": " + file.errorString();
    return nullptr;
  }
  FormLoader loader;
  QWidget* form = loader.load(&file, parent);
  if (!form) error = path + ": " + loader.errorString();
  return form;
}

}  // namespace dbupdate::qt
