/*
 * Holds the control's settings and tells the host program when one changes. Setters store the
 * value first and notify afterwards, so a callback already reads the new value. The file and
 * policy properties go unchanged while updating_ is set; the others can be written during a run.
 * Out-of-range numbers throw before anything is stored.
 */
#include "dbupdate/dbupdate.h"

#include <cmath>
#include <utility>

#include "control/automation_date.h"
#include "control/dbupdate_internal.h"
#include "control/summary.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"

namespace dbupdate {
namespace {

[[noreturn]] void WrongValue() { throw Error(kErrWrongValue, GetMessage(23)); }

}  // namespace

DBUpdate::DBUpdate(Host& host)
    : host_(host), language_base_(kEnglishBase), internals_(std::make_unique<Internals>(*this)) {
  // The message language is shared by all controls, so creating one switches the others' messages
  // to English too.
  SetLanguageBase(kEnglishBase);
}

// Defined here because deleting internals_ needs the complete Internals type.
DBUpdate::~DBUpdate() = default;

// Touches nothing but the atomic flag, which Update clears when it accepts a
// call: a request without a run in progress is forgotten.
void DBUpdate::Cancel() noexcept { internals_->stop.Request(); }

void DBUpdate::SetPropertyChangedCallback(PropertyChangedCallback callback) {
  property_changed_ = std::move(callback);
}

void DBUpdate::NotifyChanged(std::string_view property) {
  if (property_changed_) property_changed_(property);
}

bool DBUpdate::SetLocked(std::string& member, std::string value, std::string_view property) {
  // A locked write is dropped silently: no error and no notification.
  if (updating_) return false;
  member = std::move(value);
  NotifyChanged(property);
  return true;
}

void DBUpdate::ReportWarning(const Warning& warning) {
  // An equal warning is kept once, at the place of its first report.
  for (const Warning& known : warnings_) {
    if (known == warning) return;
  }
  warnings_.push_back(warning);
}

void DBUpdate::SetDBRef(std::string value) { SetLocked(db_ref_, std::move(value), "DBRef"); }

void DBUpdate::SetDBToUpdate(std::string value) {
  SetLocked(db_to_update_, std::move(value), "DBToUpdate");
}

void DBUpdate::SetDBRefPassword(std::string value) {
  SetLocked(db_ref_password_, std::move(value), "DBRefPassword");
}

void DBUpdate::SetDBToUpdatePassword(std::string value) {
  SetLocked(db_to_update_password_, std::move(value), "DBToUpdatePassword");
}

void DBUpdate::SetAutoShowSummary(bool value) {
  auto_show_summary_ = value;
  NotifyChanged("AutoShowSummary");
}

void DBUpdate::SetRunHide(bool value) {
  run_hide_ = value;
  NotifyChanged("RunHide");
}

void DBUpdate::SetSaveBackup(bool value) {
  save_backup_ = value;
  NotifyChanged("SaveBackup");
}

void DBUpdate::SetMemoryBudget(int32_t mebibytes) {
  if (mebibytes < 1) WrongValue();
  memory_budget_ = mebibytes;
}

void DBUpdate::SetConvertOldVersions(bool value) {
  convert_old_versions_ = value;
  NotifyChanged("ConvertOldVersions");
}

int32_t DBUpdate::Language() const {
  return static_cast<int32_t>(std::lround(language_base_ / 1000.0));
}

void DBUpdate::SetLanguage(int32_t value) {
  if (value < dbuSpanish || value > dbuEnglish) WrongValue();
  // Spanish, 0, gives base 0 and English, 1, gives kEnglishBase; Language divides back to the same
  // number.
  language_base_ = value * kEnglishBase;
  SetLanguageBase(language_base_);
  NotifyChanged("Language");
}

void DBUpdate::SetRegisterDeletionForWrongValues(int32_t value) {
  // Comes before the range check, so during a run even a wrong value is ignored instead of
  // throwing.
  if (updating_) return;
  if (value < dbuAutoDeletion || value > dbuPromptToUser) WrongValue();
  register_deletion_for_wrong_values_ = value;
  NotifyChanged("RegisterDeletionForWrongValues");
}

std::string DBUpdate::ElapsedTime() const {
  // While the end time is 0, the time is measured up to now.
  return ElapsedTimeText(start_time_, end_time_ != 0 ? end_time_ : NowAsAutomationDate());
}

void DBUpdate::ShowSummary() { host_.MessageBox(SummaryText(*this), kMbOkOnly); }

}  // namespace dbupdate
