// DBUpdateWidget: the DBUpdate control as a Qt widget that a program puts
// on a form. Every property of the control is a Qt property under its own
// name (DBRef, DBToUpdate, ..., the nineteen counters and ElapsedTime
// read-only), each with a change signal; Update(), ShowSummary() and About()
// are slots, so a form's connections reach them. Its face is its 32 x 32 picture, and it keeps that
// size. It owns its control and the QtHost the control's windows go through.
//
// Qt's property system cannot carry an exception: a write the control
// refuses (Error 8734 for a Language or policy out of range) or an Update
// that fails leaves the value as it was and emits ErrorRaised with the
// error's number, description and source; LastError() keeps it. A program
// in C++ that wants the error thrown calls control() directly.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "qt/qt_host.h"

namespace dbupdate {

class DBUpdateWidget : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString DBRef READ DBRef WRITE SetDBRef NOTIFY DBRefChanged)
  Q_PROPERTY(QString DBToUpdate READ DBToUpdate WRITE SetDBToUpdate NOTIFY DBToUpdateChanged)
  // Not designable: a form designer would keep them in clear in its files
  // and in the programs built from them. A program sets them at run time.
  Q_PROPERTY(QString DBRefPassword READ DBRefPassword WRITE SetDBRefPassword NOTIFY
                 DBRefPasswordChanged DESIGNABLE false)
  Q_PROPERTY(QString DBToUpdatePassword READ DBToUpdatePassword WRITE SetDBToUpdatePassword NOTIFY
                 DBToUpdatePasswordChanged DESIGNABLE false)
  Q_PROPERTY(bool AutoShowSummary READ AutoShowSummary WRITE SetAutoShowSummary NOTIFY
                 AutoShowSummaryChanged)
  Q_PROPERTY(bool RunHide READ RunHide WRITE SetRunHide NOTIFY RunHideChanged)
  Q_PROPERTY(bool SaveBackup READ SaveBackup WRITE SetSaveBackup NOTIFY SaveBackupChanged)
  Q_PROPERTY(bool ConvertOldVersions READ ConvertOldVersions WRITE SetConvertOldVersions NOTIFY
                 ConvertOldVersionsChanged)
  Q_PROPERTY(int Language READ Language WRITE SetLanguage NOTIFY LanguageChanged)
  Q_PROPERTY(int RegisterDeletionForWrongValues READ RegisterDeletionForWrongValues WRITE
                 SetRegisterDeletionForWrongValues NOTIFY RegisterDeletionForWrongValuesChanged)
  // The introduction has been dealt with for this widget; a form saves it.
  Q_PROPERTY(bool pFirstMessageShown READ FirstMessageShown WRITE SetFirstMessageShown NOTIFY
                 FirstMessageShownChanged)
  Q_PROPERTY(QString ElapsedTime READ ElapsedTime NOTIFY CountersChanged)
  Q_PROPERTY(int DeletedRelations READ DeletedRelations NOTIFY CountersChanged)
  Q_PROPERTY(int DeletedTables READ DeletedTables NOTIFY CountersChanged)
  Q_PROPERTY(int DeletedFields READ DeletedFields NOTIFY CountersChanged)
  Q_PROPERTY(int DeletedIndexes READ DeletedIndexes NOTIFY CountersChanged)
  Q_PROPERTY(int AddedFields READ AddedFields NOTIFY CountersChanged)
  Q_PROPERTY(int AddedTables READ AddedTables NOTIFY CountersChanged)
  Q_PROPERTY(int AddedPrimaryKeysFields READ AddedPrimaryKeysFields NOTIFY CountersChanged)
  Q_PROPERTY(int AddedPrimaryKeys READ AddedPrimaryKeys NOTIFY CountersChanged)
  Q_PROPERTY(int AddedRelations READ AddedRelations NOTIFY CountersChanged)
  Q_PROPERTY(int DeletedRegistersForNewReferentialIntegrityRules READ
                 DeletedRegistersForNewReferentialIntegrityRules NOTIFY CountersChanged)
  Q_PROPERTY(int AddedIndexesFields READ AddedIndexesFields NOTIFY CountersChanged)
  Q_PROPERTY(int AddedIndexes READ AddedIndexes NOTIFY CountersChanged)
  Q_PROPERTY(int DeletedRegistersForNullValuesInNewprimaryKeys READ
                 DeletedRegistersForNullValuesInNewprimaryKeys NOTIFY CountersChanged)
  Q_PROPERTY(int UpdatedFields READ UpdatedFields NOTIFY CountersChanged)
  Q_PROPERTY(int PassesOnPreviousTablesAndRelations READ PassesOnPreviousTablesAndRelations NOTIFY
                 CountersChanged)
  Q_PROPERTY(
      int PassesOnPreviousTablesFields READ PassesOnPreviousTablesFields NOTIFY CountersChanged)
  Q_PROPERTY(int PassesOnTables READ PassesOnTables NOTIFY CountersChanged)
  Q_PROPERTY(
      int PassesOnRelationsAndIndexes READ PassesOnRelationsAndIndexes NOTIFY CountersChanged)
  Q_PROPERTY(int AddedRelationsFields READ AddedRelationsFields NOTIFY CountersChanged)

 public:
  explicit DBUpdateWidget(QWidget* parent = nullptr);
  ~DBUpdateWidget() override;

  QString DBRef() const;
  void SetDBRef(const QString& value);
  QString DBToUpdate() const;
  void SetDBToUpdate(const QString& value);
  QString DBRefPassword() const;
  void SetDBRefPassword(const QString& value);
  QString DBToUpdatePassword() const;
  void SetDBToUpdatePassword(const QString& value);
  bool AutoShowSummary() const { return control_.AutoShowSummary(); }
  void SetAutoShowSummary(bool value);
  bool RunHide() const { return control_.RunHide(); }
  void SetRunHide(bool value);
  bool SaveBackup() const { return control_.SaveBackup(); }
  void SetSaveBackup(bool value);
  bool ConvertOldVersions() const { return control_.ConvertOldVersions(); }
  void SetConvertOldVersions(bool value);
  int Language() const { return control_.Language(); }
  void SetLanguage(int value);
  int RegisterDeletionForWrongValues() const { return control_.RegisterDeletionForWrongValues(); }
  void SetRegisterDeletionForWrongValues(int value);
  bool FirstMessageShown() const { return control_.FirstMessageShown(); }
  void SetFirstMessageShown(bool value) { control_.SetFirstMessageShown(value); }
  QString ElapsedTime() const;
  int DeletedRelations() const { return control_.CounterValue(Counter::DeletedRelations); }
  int DeletedTables() const { return control_.CounterValue(Counter::DeletedTables); }
  int DeletedFields() const { return control_.CounterValue(Counter::DeletedFields); }
  int DeletedIndexes() const { return control_.CounterValue(Counter::DeletedIndexes); }
  int AddedFields() const { return control_.CounterValue(Counter::AddedFields); }
  int AddedTables() const { return control_.CounterValue(Counter::AddedTables); }
  int AddedPrimaryKeysFields() const {
    return control_.CounterValue(Counter::AddedPrimaryKeysFields);
  }
  int AddedPrimaryKeys() const { return control_.CounterValue(Counter::AddedPrimaryKeys); }
  int AddedRelations() const { return control_.CounterValue(Counter::AddedRelations); }
  int DeletedRegistersForNewReferentialIntegrityRules() const {
    return control_.CounterValue(Counter::DeletedRegistersForNewReferentialIntegrityRules);
  }
  int AddedIndexesFields() const { return control_.CounterValue(Counter::AddedIndexesFields); }
  int AddedIndexes() const { return control_.CounterValue(Counter::AddedIndexes); }
  int DeletedRegistersForNullValuesInNewprimaryKeys() const {
    return control_.CounterValue(Counter::DeletedRegistersForNullValuesInNewprimaryKeys);
  }
  int UpdatedFields() const { return control_.CounterValue(Counter::UpdatedFields); }
  int PassesOnPreviousTablesAndRelations() const {
    return control_.CounterValue(Counter::PassesOnPreviousTablesAndRelations);
  }
  int PassesOnPreviousTablesFields() const {
    return control_.CounterValue(Counter::PassesOnPreviousTablesFields);
  }
  int PassesOnTables() const { return control_.CounterValue(Counter::PassesOnTables); }
  int PassesOnRelationsAndIndexes() const {
    return control_.CounterValue(Counter::PassesOnRelationsAndIndexes);
  }
  int AddedRelationsFields() const { return control_.CounterValue(Counter::AddedRelationsFields); }

  // Reads the settings from the INI property bag at path (a missing file
  // reads as the defaults); writes them there, owner-only. False, with
  // ErrorRaised, when the file cannot be read or written or holds a value a
  // property refuses (the keys before it are applied).
  bool ReadProperties(const QString& path);
  bool WriteProperties(const QString& path);

  // The last error a write or a method raised; nullopt before any.
  const std::optional<Error>& LastError() const { return last_error_; }
  DBUpdate& control() { return control_; }
  const DBUpdate& control() const { return control_; }
  qt::QtHost& host() { return host_; }

  QSize sizeHint() const override;

  // Slots, so that a form's connections (a button's clicked()) reach them.
 public slots:
  // One synchronisation of DBToUpdate with DBRef, with the run's windows;
  // returns when the run has ended. Emits CountersChanged at its end.
  void Update();
  // The summary of the last run in one message box.
  void ShowSummary();
  // The About box, modal; raises nothing.
  void About();

 signals:
  void DBRefChanged();
  void DBToUpdateChanged();
  void DBRefPasswordChanged();
  void DBToUpdatePasswordChanged();
  void AutoShowSummaryChanged();
  void RunHideChanged();
  void SaveBackupChanged();
  void ConvertOldVersionsChanged();
  void LanguageChanged();
  void RegisterDeletionForWrongValuesChanged();
  void FirstMessageShownChanged();
  // The counters and the elapsed time may have changed: a run ended.
  void CountersChanged();
  void ErrorRaised(int number, const QString& description, const QString& source);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The control's Show event: its introduction, the first time only.
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a call of the control; an Error it raises is kept and signalled.
  template <typename Call>
  bool Guarded(Call call);
  void OnPropertyChanged(std::string_view property);

  qt::QtHost host_;
  DBUpdate control_;
  QPixmap picture_;
  std::optional<Error> last_error_;
};

}  // namespace dbupdate
