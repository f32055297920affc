// The two enumerations of the control's automation interface: the message
// language and the policy for records that block a new key or relation.
#pragma once

#include <cstdint>

namespace dbupdate {

enum dbuLanguageSettings : int32_t {
  dbuSpanish = 0,
  dbuEnglish = 1,
};

enum dbuRegisterDeletionSettings : int32_t {
  dbuAutoDeletion = 0,
  dbuNoCreate = 1,
  dbuAbortUpdate = 2,
  dbuPromptToUser = 3,
};

}  // namespace dbupdate
