// The Qt front end's own texts, in Spanish and English: the captions of the
// message-box buttons and what the desktop application shows around the
// widget. The texts of a run come from the message catalogue instead.
#pragma once

#include <QString>

namespace dbupdate::qt {

enum class QtText {
  kOk,
  kYes,
  kNo,
  kCancel,
  kAbort,
  kRetry,
  kIgnore,
  kWindowTitle,
  kReference,
  kTarget,
  kBrowse,
  kChooseReference,
  kChooseTarget,
  kDatabaseFilter,
  kPolicy,
  kPolicyAuto,
  kPolicyNoCreate,
  kPolicyAbort,
  kPolicyPrompt,
  kLanguage,
  kSpanish,
  kEnglish,
  kAutoShowSummary,
  kRunHide,
  kSaveBackup,
  kConvertOldVersions,
  kUpdate,
  kOutcomeUpdated,
  kOutcomeKept,
  kOutcomeDiscarded,
  kOutcomeError,
  kElapsed,
  kProperties,
  kApply,
  kPropertiesMenu,
  kAboutMenu,
  kPasswordsAtRunTime,
};

// The text in the language of the message catalogue now (Spanish or
// English); "%1" and "%2" in it stand for arguments.
QString Text(QtText text);

}  // namespace dbupdate::qt
