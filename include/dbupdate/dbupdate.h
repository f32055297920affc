// DBUpdate, the control: its settings as properties, the nineteen counters a
// run fills, the summary and the persistence of its settings. UI-free: every
// window and question goes through the Host it is given, which must outlive it.
// This header and the ones it includes are all a program needs; link
// dbupdate::dbupdate (CMake) or dbupdate (pkg-config).
//
// While a run is in progress (the updating flag, set by the run), writes of
// DBRef, DBToUpdate, the two passwords and RegisterDeletionForWrongValues are
// ignored without an error; the other properties stay writable. Every
// accepted write calls the property-changed callback with the property's name.
//
// Threads: one control is used from one thread at a time, the thread that
// calls Update; only Cancel may be called from any thread (or a signal
// handler) while it runs. The message language is one value per process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbupdate/changes.h"
#include "dbupdate/counters.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "dbupdate/headless_host.h"
#include "dbupdate/host.h"
#include "dbupdate/property_bag.h"
#include "dbupdate/run_outcome.h"
#include "dbupdate/settings.h"

namespace dbupdate {

class DBUpdate {
 public:
  // Initialize: English messages for this control and, from now on, for the
  // whole process (SetLanguageBase(1000)); everything else zero or empty.
  explicit DBUpdate(Host& host);
  DBUpdate(const DBUpdate&) = delete;
  DBUpdate& operator=(const DBUpdate&) = delete;
  virtual ~DBUpdate();

  using PropertyChangedCallback = std::function<void(std::string_view property)>;
  void SetPropertyChangedCallback(PropertyChangedCallback callback);

  const std::string& DBRef() const { return db_ref_; }
  void SetDBRef(std::string value);
  const std::string& DBToUpdate() const { return db_to_update_; }
  void SetDBToUpdate(std::string value);
  const std::string& DBRefPassword() const { return db_ref_password_; }
  void SetDBRefPassword(std::string value);
  const std::string& DBToUpdatePassword() const { return db_to_update_password_; }
  void SetDBToUpdatePassword(std::string value);

  bool AutoShowSummary() const { return auto_show_summary_; }
  void SetAutoShowSummary(bool value);
  bool RunHide() const { return run_hide_; }
  void SetRunHide(bool value);
  bool SaveBackup() const { return save_backup_; }
  void SetSaveBackup(bool value);
  // The memory in MiB that a run's page cache and sorts of the file to update
  // may take: a quarter of it is the page cache, the rest left to the sorts
  // and the compaction. 64 unless
  // raised; below 1 is a wrong value.
  static constexpr int32_t kDefaultMemoryBudget = 64;
  int32_t MemoryBudget() const { return memory_budget_; }
  void SetMemoryBudget(int32_t mebibytes);
  bool ConvertOldVersions() const { return convert_old_versions_; }
  void SetConvertOldVersions(bool value);

  // dbuSpanish or dbuEnglish.
  int32_t Language() const;
  // Error 8734 (message 23) outside 0..1, nothing changed; otherwise sets this
  // control's language and the process-wide message language.
  void SetLanguage(int32_t value);

  // A dbuRegisterDeletionSettings value.
  int32_t RegisterDeletionForWrongValues() const { return register_deletion_for_wrong_values_; }
  // Ignored during a run; Error 8734 (message 23) outside 0..3, nothing changed.
  void SetRegisterDeletionForWrongValues(int32_t value);

  // The counter's value; only the component writes them.
  int32_t CounterValue(Counter counter) const {
    return counters_[static_cast<std::size_t>(counter)];
  }
  // What the last run did to views, triggers, virtual tables and table
  // declarations; only the component writes them.
  int32_t ObjectCounterValue(ObjectCounter counter) const {
    return object_counters_[static_cast<std::size_t>(counter)];
  }

  // The last run's duration, to the end when it ended normally, else to now:
  // hours and minutes, minutes and seconds, or seconds (whole days dropped).
  // Before the first run it is "0" followed by message 63 ("0 seconds").
  std::string ElapsedTime() const;

  // One message box (style 0) with the counters and the elapsed time.
  void ShowSummary();

  // One synchronisation of DBToUpdate with DBRef. Returns at once while this
  // control runs. Error 4567..4571 (kErrDBRefNotSet ...) for an empty,
  // missing or identical file name, raised before anything changes;
  // otherwise the error that ended the run, raised once its progress window
  // has gone. A run that ends in an error has rolled its changes back and put
  // the target back from the backup it made; the counters keep what was
  // counted.
  void Update();
  // Asks the run in progress to end at its next step as an error does:
  // Update then raises kErrUserInterrupt and the target is as before. A long
  // statement stops in its middle. Safe from any thread and from a signal
  // handler (it only stores a flag); without a run in progress it does
  // nothing, and the next Update starts afresh.
  void Cancel() noexcept;
  // How the last run ended.
  RunOutcome LastRunOutcome() const { return last_run_outcome_; }
  // What the last run did, one entry per thing done in the order it was
  // done, and what it absorbed, skipped or left different from the
  // reference; both emptied when a run starts.
  const std::vector<Change>& Changes() const { return changes_; }
  const std::vector<Warning>& Warnings() const { return warnings_; }
  // The file beside the target where the last run kept the rows it deleted
  // or whose values it nulled or cut, and how many it put there; "" and 0
  // when it put none there.
  const std::string& QuarantineFile() const { return quarantine_file_; }
  int64_t QuarantinedRows() const { return quarantined_rows_; }
  // The backup the last run left beside the target; "" when it left none.
  const std::string& LastBackup() const { return last_backup_; }

  // The About box; never raises (a box that cannot be shown is left out).
  void About() noexcept;
  // The Show event: the first time for this control, the introduction
  // dialog unless the user's setting FirstMessage says never again; the
  // flag is set either way and "pFirstMessageShown" notified. A ticked
  // "don't show again" stores "1"; nothing ever clears it.
  void OnShow();

  // The introduction dialog has been dealt with for this control. The put
  // stores the flag as a saved form holds it (no check, no lock).
  bool FirstMessageShown() const { return first_message_shown_; }
  void SetFirstMessageShown(bool value);

  // Reads every persisted setting in order through the public puts; stops at
  // the first value a put refuses (Error 8734), later keys unread.
  void ReadProperties(PropertyBag& bag);
  // Writes every persisted setting in order, each with its default.
  void WriteProperties(PropertyBag& bag);

 private:
  friend class DBUpdateInternal;
  friend class UpdateRun;
  // What a run holds while it lasts (the open databases, the engine) and the
  // link through which the engine counts: kept out of this header.
  class Internals;

  // One run, from the backup copy to the summary; stores an error it meets
  // as the pending error and returns.
  void DoUpdate();
  // The compaction format of a Version text: "1.0" 1, "1.1" 8, "2.0" 16,
  // "3.0" 32, any other 0.
  static int32_t VersionToDbType(const std::string& version);

  void SetCounterValue(Counter counter, int32_t value) {
    counters_[static_cast<std::size_t>(counter)] = value;
  }
  void SetObjectCounterValue(ObjectCounter counter, int32_t value) {
    object_counters_[static_cast<std::size_t>(counter)] = value;
  }
  void ReportChange(const Change& change) { changes_.push_back(change); }
  // A warning met again (a later pass trying the same object) is kept once.
  void ReportWarning(const Warning& warning);
  void NotifyChanged(std::string_view property);
  // Stores value unless a run holds the lock; true when stored.
  bool SetLocked(std::string& member, std::string value, std::string_view property);

  Host& host_;
  PropertyChangedCallback property_changed_;

  // Automation dates: the moment the last Update passed its checks, and the
  // moment the last run completed (0 from the start of a run until then).
  double start_time_ = 0;
  double end_time_ = 0;
  // The property lock: true from the moment Update accepts a call until the
  // run ends.
  bool updating_ = false;
  // The screen's pointer when Update started, put back at its end.
  int32_t saved_mouse_pointer_ = 0;
  std::string db_ref_;
  std::string db_to_update_;
  bool auto_show_summary_ = false;
  // 0 (Spanish) or 1000 (English): this control's language.
  int32_t language_base_ = 0;
  int32_t register_deletion_for_wrong_values_ = dbuAutoDeletion;
  std::string db_to_update_password_;
  std::string db_ref_password_;
  bool run_hide_ = false;
  bool save_backup_ = false;
  int32_t memory_budget_ = kDefaultMemoryBudget;
  bool convert_old_versions_ = false;
  bool first_message_shown_ = false;
  std::array<int32_t, kCounterCount> counters_{};
  std::array<int32_t, kObjectCounterCount> object_counters_{};
  std::vector<Change> changes_;
  std::vector<Warning> warnings_;
  std::string quarantine_file_;
  int64_t quarantined_rows_ = 0;

  RunOutcome last_run_outcome_ = RunOutcome::kNone;
  std::unique_ptr<Internals> internals_;
  std::string last_backup_;
};

}  // namespace dbupdate
