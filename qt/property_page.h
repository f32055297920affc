// Pagina1, the control's property page "General": the ten settable
// properties of the control in one page. A host delivers SelectionChanged
// (the page loads from the first selected object) and ApplyChanges (it
// writes to the first selected object), and enables its Apply while
// Changed() holds; every edit sets it, a load or an apply clears it. The
// properties are reached by name, through Qt's property system or through
// the writer a host gives (a form designer's property sheet). The two paths
// are chosen in a file-open dialog only; a name that does not exist gets
// message 19 and changes nothing. A host that would keep the passwords in
// clear (a form designer's files) turns the two password boxes off: they
// are then neither read nor written.
#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace dbupdate::qt {

class PropertyPage : public QWidget {
  Q_OBJECT

 public:
  // Writes one property of an object by name.
  using Writer = std::function<void(QObject& object, const char* name, const QVariant& value)>;

  explicit PropertyPage(QWidget* parent = nullptr);

  // The writer ApplyChanges uses; by default QObject::setProperty.
  void SetWriter(Writer writer) { writer_ = std::move(writer); }
  // Off: the password boxes stay empty and disabled, and say why.
  void SetPasswordsEditable(bool editable);

  void SelectionChanged(const QList<QObject*>& selection);
  void ApplyChanges();
  bool Changed() const { return changed_; }

 signals:
  void ChangedStateChanged(bool changed);

 private:
  void BuildLayout();
  void ConnectEdits();
  void SetChanged(bool changed);
  // Refills a list with "<value> - <name>" items and selects value.
  static void FillList(QComboBox& list, const char* const* names, int count, int value);
  void RefreshCaptions();
  void ChooseFile(QLineEdit& path, const char* title);

  QLineEdit* db_ref_;
  QPushButton* change_db_ref_;
  QLineEdit* db_ref_password_;
  QLineEdit* db_to_update_;
  QPushButton* change_db_to_update_;
  QLineEdit* db_to_update_password_;
  QComboBox* policy_;
  QComboBox* language_;
  QCheckBox* auto_show_summary_;
  QCheckBox* run_hide_;
  QCheckBox* save_backup_;
  QCheckBox* convert_old_versions_;
  QPointer<QObject> first_;
  Writer writer_;
  bool changed_ = false;
  bool loading_ = false;
  bool passwords_ = true;
};

}  // namespace dbupdate::qt
