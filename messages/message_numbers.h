// Names of the catalogue entries beyond the run's own messages 1..84: the
// texts of the errors the library adds (numbers from 101 on).
#pragma once

#include <cstdint>

namespace dbupdate {

inline constexpr int32_t kMsgRunCancelled = 101;
inline constexpr int32_t kMsgInvalidPropertyValue = 102;

// Every entry above, for the catalogue's own check.
inline constexpr int32_t kLibraryErrorMessages[] = {
    kMsgRunCancelled,
    kMsgInvalidPropertyValue,
};

}  // namespace dbupdate
