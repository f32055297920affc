// How the control takes part in a form that Qt Designer edits. A value the
// property page applies is written through the form's property sheet and
// marked as set, so Designer saves it in the .ui file, shows it in its
// property editor and marks the form modified. The control's introduction
// runs only for a control placed on a form: the copies Designer makes to
// drag or preview a widget never show it. A control's first show on a form
// marks pFirstMessageShown as set, so the form saves it.
#pragma once

#include <QString>
#include <QVariant>

class QDesignerPropertySheetExtension;
class QObject;
class QWidget;

namespace dbupdate {
class DBUpdateWidget;
}

namespace dbupdate::qt {

// Writes the property name of the sheet's object and marks it set; false
// when the sheet has no such property.
bool WriteThroughSheet(QDesignerPropertySheetExtension& sheet, const QString& name,
                       const QVariant& value);

// Writes one property of a control on a Designer form, through its sheet,
// and tells the form and the property editor. Off a form, a plain write.
void WriteOnForm(QObject& object, const char* name, const QVariant& value);

// Called for each control Designer makes, with the parent it makes it in.
void PrepareForDesigner(DBUpdateWidget& widget, QWidget* parent);

}  // namespace dbupdate::qt
