// DoUpdate: one run from the backup copy to the summary, and its error path.
// The whole engine phase is one transaction of the target, committed when
// the run closes it; a file is only ever replaced by an atomic rename.
#include <new>

#include "common/text.h"
#include "control/automation_date.h"
#include "control/dbupdate.h"
#include "control/file_ops.h"
#include "control/pending_error.h"
#include "control/run_files.h"
#include "dao/sqlite/workspace.h"
#include "dao/storage/password_lock.h"
#include "engine/actualizador_base.h"
#include "messages/catalogue.h"
#include "messages/pregunta_mantener.h"
#include "messages/progress.h"

namespace dbupdate {
namespace {

constexpr int32_t kErrOutOfMemory = 7;
constexpr int32_t kErrInternal = 51;
constexpr int32_t kDbVersion30 = 32;

dao::DBEngine& TheDBEngine() {
  static dao::DBEngine engine;
  return engine;
}

std::string ConnectText(const std::string& password) { return ";pwd=" + password; }

// The compaction's connect text: none for a password of blanks only.
std::string CompactionPassword(const std::string& password) {
  return Trimmed(password).empty() ? std::string() : ConnectText(password);
}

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
class UpdateRun {
 public:
  explicit UpdateRun(DBUpdate& control) : control_(control), host_(control.host_) {}

  void Perform() {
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
    control_.updating_ = false;
  }

 private:
  void Prepare() {
    host_.ProcessEvents();
    files_ = RunFilesFor(control_.db_to_update_);
    MakeBackup();
    control_.workspace_ = &TheDBEngine().Workspaces(0);
    OpenTarget();
    const std::string version = control_.database_to_update_->Version();
    if (VersionNumber(version) < 30 && control_.convert_old_versions_) Convert(version);
    control_.reference_database_ = control_.workspace_->OpenDatabase(
        control_.db_ref_, true, false, ConnectText(control_.db_ref_password_));
    host_.ProgressWindowInstance().SetText(GetMessage(2));
    host_.ProcessEvents();
    control_.engine_ = std::make_shared<engine::CActualizadorBase>();
    control_.engine_->SetControlDBU(&static_cast<engine::ControlLink&>(control_));
  }

  // The copy is made on every run; SaveBackup decides whether its failure
  // matters. Only a copy made now may serve to restore: a file left there by
  // an earlier run is older than the target.
  void MakeBackup() {
    try {
      files::CopyFile(control_.db_to_update_, files_.backup);
      backup_made_ = files::IsNormalFile(files_.backup);
    } catch (const Error&) {
      if (control_.save_backup_) throw;
    }
  }

  void OpenTarget() {
    control_.database_to_update_ = control_.workspace_->OpenDatabase(
        control_.db_to_update_, true, false, ConnectText(control_.db_to_update_password_));
  }

  void Convert(const std::string& version) {
    ShowProgress(GetMessage(83) + version);
    CloseTarget();
    IgnoringFailure([&] { files::DeleteFile(files_.scratch); });
    const std::string password = CompactionPassword(control_.db_to_update_password_);
    bool with_password = !password.empty();
    if (with_password) {
      try {
        Compact(kDbVersion30, password);
      } catch (const Error& error) {
        if (error.number() != dao::kInvalidPassword) throw;
        if (VersionNumber(version) < 20) {
          IgnoringFailure([&] { files::DeleteFile(files_.scratch); });
          with_password = false;
        } else {
          Compact(kDbVersion30, password);
        }
      }
    }
    if (!with_password) Compact(kDbVersion30, "");
    files::ReplaceFile(files_.scratch, control_.db_to_update_);
    OpenTarget();
  }

  void Compact(int32_t options, const std::string& password) {
    TheDBEngine().CompactDatabase(control_.db_to_update_, files_.scratch, "", options, password);
  }

  void Complete() {
    dao::Database& target = *control_.database_to_update_;
    target.BeginTransaction();
    const bool result =
        control_.engine_->ActualizarEstructura(*control_.reference_database_, target);
    control_.engine_->SetControlDBU(nullptr);
    control_.engine_.reset();
    const int32_t database_type = DBUpdate::VersionToDbType(target.Version());
    ShowProgress(GetMessage(4));
    CloseTarget();
    ShowProgress(GetMessage(3));
    CloseReferenceAndWorkspace();

    bool discarded = false;
    if (backup_made_ && files::IsNormalFile(files_.backup) && !result) {
      PreguntaMantener question(host_);
      question.Show();
      if (question.Descartar()) {
        RestoreFromBackup();
        discarded = true;
        host_.UnloadProgressWindow();
        host_.ProcessEvents();
        host_.SetMousePointer(control_.saved_mouse_pointer_);
      }
    }
    if (discarded) {
      control_.last_run_outcome_ = RunOutcome::kDiscarded;
      return;
    }
    Finish(database_type);
    control_.last_run_outcome_ = result ? RunOutcome::kUpdated : RunOutcome::kKept;
    if (control_.auto_show_summary_) control_.ShowSummary();
  }

  void Finish(int32_t database_type) {
    ShowProgress(GetMessage(5));
    IgnoringFailure([&] { files::DeleteFile(files_.scratch); });
    Compact(database_type, CompactionPassword(control_.db_to_update_password_));
    host_.ProgressWindowInstance().SetTitle(GetMessage(71));
    ShowProgress(GetMessage(6));
    files::ReplaceFile(files_.scratch, control_.db_to_update_);
    // The backup goes only once the compacted file stands in the target's
    // place, so that a failed compaction can still put the target back.
    if (!control_.save_backup_ && backup_made_ && files::IsNormalFile(control_.db_to_update_)) {
      IgnoringFailure([&] { files::DeleteFile(files_.backup); });
    }
    control_.end_time_ = NowAsAutomationDate();
    host_.ProcessEvents();
    host_.SetMousePointer(control_.saved_mouse_pointer_);
  }

  void RestoreFromBackup() {
    if (control_.save_backup_) {
      files::CopyFile(files_.backup, control_.db_to_update_);
    } else {
      files::ReplaceFile(files_.backup, control_.db_to_update_);
    }
  }

  void CloseTarget() {
    control_.database_to_update_->Close();
    control_.database_to_update_.reset();
  }

  void CloseReferenceAndWorkspace() {
    control_.reference_database_->Close();
    control_.reference_database_.reset();
    control_.workspace_->Close();
    control_.workspace_ = nullptr;
  }

  void ErrorPath(const Error& error) {
    RecordPendingError(error);
    control_.last_run_outcome_ = RunOutcome::kError;
    if (control_.engine_) control_.engine_->SetControlDBU(nullptr);
    control_.engine_.reset();
    // Nothing of an unfinished engine phase is committed.
    if (auto target = std::exchange(control_.database_to_update_, nullptr)) {
      IgnoringFailure([&] {
        if (target->IsOpen()) target->RollbackTransaction();
      });
      IgnoringFailure([&] { target->Close(); });
    }
    if (auto reference = std::exchange(control_.reference_database_, nullptr)) {
      IgnoringFailure([&] { reference->Close(); });
    }
    if (dao::Workspace* workspace = std::exchange(control_.workspace_, nullptr)) {
      IgnoringFailure([&] { workspace->Close(); });
    }
    if (backup_made_ && files::IsNormalFile(files_.backup)) {
      IgnoringFailure([&] { RestoreFromBackup(); });
    }
  }

  DBUpdate& control_;
  Host& host_;
  RunFiles files_;
  bool backup_made_ = false;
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
