// Names of the catalogue entries beyond the run's own messages 1..84: the
// texts of the errors the library adds (numbers from 101 on).
#pragma once

#include <cstdint>

namespace dbupdate {

// Files and folders a run cannot use, each followed by the path.
inline constexpr int32_t kMsgCannotWriteFolder = 101;
inline constexpr int32_t kMsgCannotReadWriteFile = 102;
inline constexpr int32_t kMsgCannotKeepOwner = 103;
inline constexpr int32_t kMsgNotEnoughSpace = 104;
// A run asked to stop: this, then who asked.
inline constexpr int32_t kMsgRunInterrupted = 105;
inline constexpr int32_t kMsgCancelledByProgram = 106;
inline constexpr int32_t kMsgInvalidPropertyValue = 107;

// Every entry above, for the catalogue's own check.
inline constexpr int32_t kLibraryErrorMessages[] = {
    kMsgCannotWriteFolder, kMsgCannotReadWriteFile, kMsgCannotKeepOwner,      kMsgNotEnoughSpace,
    kMsgRunInterrupted,    kMsgCancelledByProgram,  kMsgInvalidPropertyValue,
};

}  // namespace dbupdate
