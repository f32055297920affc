// The window of dbupdate-gui: the DBUpdate widget with the two file paths
// (typed, or chosen through a file dialog for SQLite files), the policy,
// the language, the four options and an Update button; the outcome of the
// last run and its elapsed time below. The fields and the widget's
// properties follow each other both ways, so what a run or a settings file
// changes shows at once; texts follow the widget's language. A right
// click on the control offers its property page and its About box.
#pragma once

#include <QWidget>

#include "qt/dbupdate_widget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dbupdate::qt {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);

  DBUpdateWidget& control() { return *control_; }

 private:
  QWidget* PathRow(QLineEdit*& edit, const char* name, const char* browse_name);
  void Browse(QLineEdit* edit, bool reference);
  void BindTexts();
  void BindOptions();
  void Retranslate();
  // Runs one update and shows how it ended.
  void RunUpdate();
  // The control's own menu: its property page and its About box.
  void ControlMenu(const QPoint& at);

  DBUpdateWidget* control_;
  QLabel* reference_label_;
  QLineEdit* reference_;
  QPushButton* browse_reference_;
  QLabel* target_label_;
  QLineEdit* target_;
  QPushButton* browse_target_;
  QLabel* policy_label_;
  QComboBox* policy_;
  QLabel* language_label_;
  QComboBox* language_;
  QCheckBox* auto_show_summary_;
  QCheckBox* run_hide_;
  QCheckBox* save_backup_;
  QCheckBox* convert_old_versions_;
  QPushButton* update_;
  QLabel* outcome_;
  bool error_shown_ = false;
};

}  // namespace dbupdate::qt
