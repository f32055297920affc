#include "qt/designer/designer_form.h"

#include <QDesignerFormEditorInterface>
#include <QDesignerFormWindowInterface>
#include <QDesignerPropertyEditorInterface>
#include <QDesignerPropertySheetExtension>
#include <QExtensionManager>

#include "qt/dbupdate_widget.h"

namespace dbupdate::qt {
namespace {

QDesignerPropertySheetExtension* SheetOf(QDesignerFormWindowInterface& form, QObject& object) {
  return qt_extension<QDesignerPropertySheetExtension*>(form.core()->extensionManager(), &object);
}

QDesignerFormWindowInterface* FormOf(QObject& object) {
  auto* widget = qobject_cast<QWidget*>(&object);
  return widget ? QDesignerFormWindowInterface::findFormWindow(widget) : nullptr;
}

// Tells the form and its property editor that the property of the sheet's
// object now holds a value of the form's own.
void MarkSet(QDesignerFormWindowInterface& form, QDesignerPropertySheetExtension& sheet,
             QObject& object, const QString& name) {
  const int index = sheet.indexOf(name);
  sheet.setChanged(index, true);
  form.setDirty(true);
  QDesignerPropertyEditorInterface* editor = form.core()->propertyEditor();
  // The control may refuse a value: the editor shows what it kept.
  if (editor && editor->object() == &object) {
    editor->setPropertyValue(name, sheet.property(index), true);
  }
}

}  // namespace

bool WriteThroughSheet(QDesignerPropertySheetExtension& sheet, const QString& name,
                       const QVariant& value) {
  const int index = sheet.indexOf(name);
  if (index < 0) return false;
  sheet.setProperty(index, value);
  sheet.setChanged(index, true);
  return true;
}

void WriteOnForm(QObject& object, const char* name, const QVariant& value) {
  QDesignerFormWindowInterface* form = FormOf(object);
  QDesignerPropertySheetExtension* sheet = form ? SheetOf(*form, object) : nullptr;
  if (!sheet || !WriteThroughSheet(*sheet, name, value)) {
    object.setProperty(name, value);
    return;
  }
  MarkSet(*form, *sheet, object, name);
}

void PrepareForDesigner(DBUpdateWidget& widget, QWidget* parent) {
  if (!parent || !QDesignerFormWindowInterface::findFormWindow(parent)) {
    widget.SetFirstMessageShown(true);
    return;
  }
  // Designer also writes the flag when it loads a form; only the first show
  // of a control on the form is a change of the form.
  QObject::connect(&widget, &DBUpdateWidget::FirstMessageShownChanged, &widget, [&widget] {
    if (!widget.isVisible() || !widget.FirstMessageShown()) return;
    QDesignerFormWindowInterface* form = FormOf(widget);
    QDesignerPropertySheetExtension* sheet = form ? SheetOf(*form, widget) : nullptr;
    if (!sheet) return;
    const int index = sheet->indexOf("pFirstMessageShown");
    if (index >= 0 && !sheet->isChanged(index)) {
      MarkSet(*form, *sheet, widget, "pFirstMessageShown");
    }
  });
}

}  // namespace dbupdate::qt
