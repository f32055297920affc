// Update: the checks of the file names, the lock, the pointer, the progress
// window, and the pending error raised once that window has gone.
#include "control/automation_date.h"
#include "control/dbupdate_internal.h"
#include "control/file_ops.h"
#include "control/pending_error.h"
#include "dao/storage/connection.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/progress.h"

namespace dbupdate {
namespace {

void CheckFileNames(const std::string& reference, const std::string& target) {
  if (reference.empty()) throw Error(kErrDBRefNotSet, GetMessage(20) + GetMessage(84));
  if (target.empty()) throw Error(kErrDBToUpdateNotSet, GetMessage(21) + GetMessage(84));
  if (!files::IsNormalFile(reference)) {
    throw Error(kErrDBRefNotFound, GetMessage(20) + reference + GetMessage(22));
  }
  if (!files::IsNormalFile(target)) {
    throw Error(kErrDBToUpdateNotFound, GetMessage(21) + target + GetMessage(22));
  }
  if (target == reference) throw Error(kErrSameFiles, GetMessage(62));
}

}  // namespace

void DBUpdate::Update() {
  if (updating_) return;
  CheckFileNames(db_ref_, db_to_update_);
  internals_->stop.Clear();
  ProgressHostScope progress_host(host_, &internals_->stop);
  dao::BusyHookScope keep_alive([this] { host_.KeepAlive(); });
  saved_mouse_pointer_ = host_.MousePointer();
  updating_ = true;
  host_.SetMousePointer(kPointerHourglass);
  start_time_ = NowAsAutomationDate();
  end_time_ = 0;
  ProgressWindow& window = host_.ProgressWindowInstance();
  if (run_hide_) window.MoveOffScreen();
  window.SetTitle(GetMessage(1));
  window.SetText(GetMessage(77));
  ThePendingError().number = 0;
  if (host_.HostShowsModalWindow()) {
    // The modal window carries the run and closes itself when it returns.
    host_.ShowProgressWindowModal([this] { DoUpdate(); });
  } else {
    // A window that cannot be shown does not stop the run, nor one that
    // cannot be unloaded the report of its error.
    try {
      host_.ShowProgressWindow();
    } catch (const Error&) {
    }
    DoUpdate();
    try {
      if (host_.HasProgressWindow()) host_.UnloadProgressWindow();
    } catch (const Error&) {
    }
  }
  if (ThePendingError().number != 0) RaisePendingError(host_);
}

}  // namespace dbupdate
