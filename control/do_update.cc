// DoUpdate: one run from the backup copy to the summary, and its error path.
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "common/text.h"
#include "control/automation_date.h"
#include "control/dbupdate_internal.h"
#include "control/file_ops.h"
#include "control/pending_error.h"
#include "control/quarantine_file.h"
#include "control/reference_script.h"
#include "control/remaining_differences.h"
#include "control/run_checks.h"
#include "control/run_files.h"
#include "dao/records/quarantine.h"
#include "dao/sqlite/workspace.h"
#include "dao/storage/database_file.h"
#include "dao/storage/file_open.h"
#include "dao/storage/password_lock.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "messages/catalogue.h"
#include "messages/pregunta_mantener.h"
#include "messages/progress.h"

namespace dbupdate {
namespace {

constexpr int32_t kDbVersion30 = 32;

dao::DBEngine& TheDBEngine() {
  static dao::DBEngine engine;
  return engine;
}

std::string ConnectText(const std::string& password) { return ";pwd=" + password; }

// "1.0" gives 10, "3.0" gives 30: the first and last characters read as a number.
int VersionNumber(const std::string& version) {
  if (version.size() < 2) return 0;
  const std::string digits{version.front(), version.back()};
  return digits.find_first_not_of("0123456789") == std::string::npos ? std::stoi(digits) : 0;
}

void IgnoringFailure(const auto& step) {
  try {
    step();
  } catch (const Error&) {
  }
}

}  // namespace

// The steps of one run over the control's members; lives for that run.
// The target's connection holds the file's lock from before the backup to
// the end of the run, so nothing else can commit in between; the engine
// works on it in one transaction, or on a converted copy of the run's own,
// and the target is only ever replaced whole, by a rename, while the lock
// is held.
class UpdateRun {
 public:
  explicit UpdateRun(DBUpdate& control)
      : control_(control), run_(*control.internals_), host_(control.host_) {}

  void Perform() {
    // A long statement of this run stops on a request to end it.
    dao::StopFlagScope stop_statements(run_.stop.flag());
    control_.changes_.clear();
    control_.warnings_.clear();
    control_.quarantine_file_.clear();
    control_.quarantined_rows_ = 0;
    try {
      Prepare();
      Complete();
    } catch (const Error& error) {
      ErrorPath(error);
    } catch (const std::bad_alloc&) {
      ErrorPath(Error(kErrOutOfMemory, "Out of memory"));
    } catch (const std::exception& error) {
      ErrorPath(Error(kErrInternal, std::string("Internal error: ") + error.what()));
    }
    control_.last_backup_ = files::IsNormalFile(backup_) ? backup_ : std::string();
    if (quarantine_ && quarantine_->rows() > 0) {
      control_.quarantine_file_ = quarantine_->path();
      control_.quarantined_rows_ = quarantine_->rows();
    }
    control_.updating_ = false;
  }

 private:
  // One of the run's fixed points: the host processes its events and a
  // request to stop ends the run here.
  void Checkpoint() {
    host_.ProcessEvents();
    CheckForStop(host_);
  }

  void Prepare() {
    Checkpoint();
    files_ = RunFilesFor(control_.db_to_update_);
    CheckRunCanUse(files_, control_.save_backup_);
    LoadReference();
    run_.workspace = &TheDBEngine().Workspaces(0);
    OpenTarget();
    CheckForStop(host_);
    const std::string version = target_->Version();
    if (VersionNumber(version) < 30 && control_.convert_old_versions_) Convert(version);
    run_.reference_database =
        run_.workspace->OpenDatabase(reference_, false, true, ConnectText(ReferencePassword()));
    host_.ProgressWindowInstance().SetText(GetMessage(2));
    Checkpoint();
    run_.engine = std::make_shared<engine::CActualizadorBase>();
    run_.engine->SetControlDBU(&run_);
  }

  // A reference kept as SQL statements becomes a database of the run's own
  // in a temporary folder before the target is touched; its password is none.
  void LoadReference() {
    reference_ = control_.db_ref_;
    if (!IsSchemaScript(reference_)) return;
    script_reference_.emplace(control_.db_ref_);
    reference_ = script_reference_->path();
  }

  std::string ReferencePassword() const {
    return script_reference_ ? std::string() : control_.db_ref_password_;
  }

  // The lock first: scratch files of a killed run on this target can go,
  // and the backup copies a file nothing else can change any more.
  void OpenTarget() {
    target_ = run_.workspace->OpenDatabase(files_.target, true, false,
                                           ConnectText(control_.db_to_update_password_),
                                           [&](dao::Connection&) {
                                             files::RemoveScratchFiles(files_.scratch_prefix);
                                             RemoveSpentJournal();
                                             MakeBackup();
                                           });
    target_wal_ = dao::InWalMode(target_->connection());
    run_.database_to_update = target_;
    SizeCache(*target_);
  }

  // The engine's copies, index builds and the final compaction read and
  // write through this cache; SQLite's sorts and the compaction's copy take
  // about as much again each, so a quarter keeps the run within its budget.
  void SizeCache(dao::SqliteDatabase& database) {
    const int64_t kib = int64_t{control_.memory_budget_} * 1024 / 4;
    database.connection().Exec("PRAGMA cache_size = -" + std::to_string(kib));
  }

  // The copy is made on every run; SaveBackup decides whether its failure
  // matters. The lock is held and the file alone holds the database (no
  // WAL frames, no hot journal), so its bytes are a consistent copy. One
  // that is not to be kept stays under a scratch name until the end, so
  // that a killed run leaves nothing the next run would not remove; it is
  // not flushed, since the target's own journal keeps it as it was until
  // its commit, and a restore flushes what it writes.
  void MakeBackup() {
    try {
      if (control_.save_backup_) {
        backup_ = files::CopyToFreeName(files_.target, files_.folder, BackupNames());
      } else {
        backup_ = files::CopyToScratch(files_.target, files_.folder + BackupNames()(0),
                                       files_.scratch_prefix, files::Flushing::kUnflushed);
        backup_is_scratch_ = true;
      }
    } catch (const Error&) {
      if (control_.save_backup_) throw;
    }
  }

  std::function<std::string(int)> BackupNames() const {
    return [name = files_.target.substr(files_.folder.size())](int attempt) {
      return BackupName(name, attempt);
    };
  }

  // The engine then works on a converted copy; the target stays as it is
  // until the end, so a discard or an error has nothing to undo in it.
  void Convert(const std::string& version) {
    ShowProgress(GetMessage(83) + version);
    working_ = files::MakeScratchFile(files_.scratch_prefix);
    dao::CompactInto(target_->connection(), working_, kDbVersion30);
    run_.database_to_update = run_.workspace->OpenDatabase(
        working_, true, false, ConnectText(control_.db_to_update_password_));
    SizeCache(*run_.database_to_update);
  }

  void Complete() {
    dao::SqliteDatabase& target = *run_.database_to_update;
    KeepWhatTheRunRemoves(target);
    target.BeginTransaction();
    const bool result = run_.engine->ActualizarEstructura(*run_.reference_database, target);
    run_.engine->SetControlDBU(nullptr);
    run_.engine.reset();
    const int32_t database_type = DBUpdate::VersionToDbType(target.Version());
    ShowProgress(GetMessage(4));
    ShowProgress(GetMessage(3));

    if (!backup_.empty() && files::IsNormalFile(backup_) && !result) {
      PreguntaMantener question(host_);
      question.Show();
      // A stop asked for while the question waits closes it: the run goes
      // on as for Keep.
      run_.stop.Clear();
      if (question.Descartar()) {
        Discard();
        control_.last_run_outcome_ = RunOutcome::kDiscarded;
        return;
      }
    }
    WarnOf(Finish(database_type));
    control_.last_run_outcome_ = result ? RunOutcome::kUpdated : RunOutcome::kKept;
    if (control_.auto_show_summary_) control_.ShowSummary();
  }

  // Rows the policy deletes and values conversions lose go to the
  // quarantine beside the target first; the losses join the change list.
  void KeepWhatTheRunRemoves(dao::SqliteDatabase& target) {
    quarantine_ =
        std::make_shared<dao::Quarantine>(QuarantinePathFor(files_.target), QuarantineTimeNow());
    // The backup holds the rows as the run found them, for those a rebuild
    // converts before they go; without one they go as converted.
    if (!backup_.empty() && files::IsNormalFile(backup_)) quarantine_->ReadOriginalsFrom(backup_);
    target.KeepRemovedRowsIn(quarantine_);
    target.SetValueLossObserver([this](const dao::ValueLoss& loss) {
      for (const auto& [action, count] : {std::pair{ChangeAction::kNulled, loss.nulled},
                                          std::pair{ChangeAction::kCut, loss.cut}}) {
        if (count == 0) continue;
        Change change;
        change.action = action;
        change.object = ChangeObject::kValues;
        change.table = loss.table;
        change.name = loss.field;
        change.count = count;
        control_.ReportChange(change);
      }
    });
  }

  // What the committed schema still differs in from the reference, taken
  // before the compaction, which copies that schema as it stands: the
  // target read afresh from its file, against the reference's model the
  // engine compared with (the reference is only read, so a second reading
  // would find the same). The reference goes then, so that neither model of
  // it is held through the compaction. A schema that cannot be read now
  // gives none.
  std::vector<Warning> DifferencesLeft(dao::SqliteDatabase& updated) {
    std::vector<Warning> left;
    IgnoringFailure([&] {
      updated.ReadAgain();
      left = RemainingDifferences(*run_.reference_database, updated);
    });
    CloseReference();
    return left;
  }

  // Each difference no warning names yet.
  void WarnOf(const std::vector<Warning>& differences) {
    for (const Warning& difference : differences) {
      if (!Warned(difference)) control_.ReportWarning(difference);
    }
  }

  void CloseReference() {
    if (auto reference = std::exchange(run_.reference_database, nullptr)) {
      IgnoringFailure([&] { reference->Close(); });
    }
  }

  bool Warned(const Warning& difference) const {
    const bool in_table =
        difference.object == ChangeObject::kField || difference.object == ChangeObject::kIndex;
    for (const Warning& known : control_.warnings_) {
      if (known.object == difference.object && known.name == difference.name &&
          (!in_table || known.table == difference.table)) {
        return true;
      }
    }
    return false;
  }

  void Discard() {
    CloseReference();
    run_.database_to_update->RollbackTransaction();
    ReleaseFiles();
    SettleBackup();
    host_.UnloadProgressWindow();
    host_.ProcessEvents();
    host_.SetMousePointer(control_.saved_mouse_pointer_);
  }

  // Returns the differences the run leaves.
  std::vector<Warning> Finish(int32_t database_type) {
    dao::SqliteDatabase& updated = *run_.database_to_update;
    updated.CommitTransaction();
    committed_ = &updated == target_.get();
    std::vector<Warning> left = DifferencesLeft(updated);
    ShowProgress(GetMessage(5));
    compacted_ = files::MakeScratchFile(files_.scratch_prefix);
    dao::CompactInto(updated.connection(), compacted_, database_type);
    if (target_wal_) dao::SetWalMode(compacted_);
    host_.ProgressWindowInstance().SetTitle(GetMessage(71));
    ShowProgress(GetMessage(6));
    // No frame of the replaced file may stay in a WAL beside the new one.
    dao::CheckpointWal(target_->connection());
    CheckForStop(host_);
    files::ReplaceFile(compacted_, files_.target);
    // What stays under the scratch name (a journal whose deletion failed)
    // belongs to no file any more: ReleaseFiles removes it with the rest.
    ReleaseFiles();
    if (target_wal_) IgnoringFailure([&] { dao::SettleWal(files_.target); });
    // The backup goes only once the compacted file stands in the target's
    // place, so that a failed compaction can still put the target back.
    SettleBackup();
    control_.end_time_ = NowAsAutomationDate();
    host_.ProcessEvents();
    host_.SetMousePointer(control_.saved_mouse_pointer_);
    return left;
  }

  // At the end: the backup goes, unless SaveBackup (read now) keeps it;
  // a kept one that was a scratch file is flushed and takes its free name.
  void SettleBackup() {
    if (backup_.empty()) return;
    if (control_.save_backup_ && backup_is_scratch_) {
      IgnoringFailure([&] {
        files::FlushFile(backup_);
        published_ = files::LinkAtFreeName(backup_, files_.folder, BackupNames());
      });
    }
    if (!control_.save_backup_ || backup_is_scratch_) {
      IgnoringFailure([&] { files::DeleteFile(backup_); });
      backup_ = published_;
    }
  }

  // A journal beside the target that can roll nothing back (its deletion
  // failed after a commit) goes; one that can is SQLite's, and stays.
  void RemoveSpentJournal() {
    const std::string journal = files_.target + "-journal";
    if (files::IsNormalFile(journal) && !dao::JournalMayRollBack(journal)) {
      IgnoringFailure([&] { files::DeleteFile(journal); });
    }
  }

  // Closes the target and the working copy, releasing the lock, and
  // deletes the scratch files this run made.
  void ReleaseFiles() {
    if (auto working = std::exchange(run_.database_to_update, nullptr);
        working && working != target_) {
      IgnoringFailure([&] { working->Close(); });
    }
    if (auto target = std::exchange(target_, nullptr)) {
      IgnoringFailure([&] { target->Close(); });
      RemoveSpentJournal();
    }
    for (std::string* scratch : {&working_, &compacted_}) {
      if (scratch->empty()) continue;
      for (const char* companion : {"", "-journal", "-wal", "-shm"}) {
        const std::string path = *scratch + companion;
        if (files::IsNormalFile(path)) IgnoringFailure([&] { files::DeleteFile(path); });
      }
      scratch->clear();
    }
    if (dao::Workspace* workspace = std::exchange(run_.workspace, nullptr)) {
      IgnoringFailure([&] { workspace->Close(); });
    }
  }

  // A run asked to stop ends with its own error, whatever the step that
  // noticed it made of the interruption (a stopped statement fails as 3000).
  void ErrorPath(const Error& error) {
    RecordPendingError(run_.stop.Requested() ? RunCancelledError() : error);
    control_.last_run_outcome_ = RunOutcome::kError;
    if (run_.engine) run_.engine->SetControlDBU(nullptr);
    run_.engine.reset();
    // Nothing of an unfinished engine phase is committed, even when the
    // rollback itself fails.
    if (const auto& updated = run_.database_to_update) {
      IgnoringFailure([&] {
        if (updated->InTransaction()) updated->RollbackTransaction();
      });
      if (updated->InTransaction()) updated->Abandon();
    }
    CloseReference();
    if (committed_) RestoreFromBackup();
    ReleaseFiles();
    SettleBackup();
  }

  // Only after a commit does the target hold changes to undo; the lock is
  // still held, so the file put back replaces none but the run's own work.
  void RestoreFromBackup() {
    if (backup_.empty() || !files::IsNormalFile(backup_) || !target_) return;
    IgnoringFailure([&] {
      dao::CheckpointWal(target_->connection());
      files::CopyOver(backup_, files_.target);
    });
  }

  DBUpdate& control_;
  DBUpdate::Internals& run_;
  Host& host_;
  RunFiles files_;
  std::string reference_;  // the reference database: DBRef, or what its script made
  std::optional<ScriptReference> script_reference_;
  std::shared_ptr<dao::Quarantine> quarantine_;
  std::shared_ptr<dao::SqliteDatabase> target_;
  bool target_wal_ = false;
  bool committed_ = false;
  std::string backup_;              // the backup this run made, "" when none
  bool backup_is_scratch_ = false;  // backup_ has a scratch name, not its own
  std::string published_;           // the free name a scratch backup took at the end
  std::string working_;             // the converted copy the engine works on, "" when none
  std::string compacted_;           // the compacted copy; after it replaced the target, its name
};

void DBUpdate::DoUpdate() { UpdateRun(*this).Perform(); }

int32_t DBUpdate::VersionToDbType(const std::string& version) {
  if (version == "1.0") return 1;
  if (version == "1.1") return 8;
  if (version == "2.0") return 16;
  if (version == "3.0") return 32;
  return 0;
}

}  // namespace dbupdate
