// Loads a form made in Qt Designer (a .ui file) that holds DBUpdate
// controls, as dbupdate-gui does with --form. The controls are this
// program's own DBUpdateWidget, made by the loader itself rather than by the
// Designer plugin, which carries its own copy of the library; no Designer
// plugin is loaded, so other custom widgets are not known. The form's
// connections (a button's clicked() to the control's Update(), ...) are
// made as the file says. A file that cannot be read or is not a form gives
// nullptr and the loader's reason.
#pragma once

#include <QString>
#include <QUiLoader>

namespace dbupdate::qt {

class FormLoader : public QUiLoader {
  Q_OBJECT

 public:
  explicit FormLoader(QObject* parent = nullptr);

  QWidget* createWidget(const QString& class_name, QWidget* parent = nullptr,
                        const QString& name = QString()) override;
};

// The form of the file, or nullptr with the reason in error.
QWidget* LoadForm(const QString& path, QWidget* parent, QString& error);

}  // namespace dbupdate::qt
