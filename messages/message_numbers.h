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
// Error 8940: kMsgNotConverging, what was stuck, kMsgNotConvergingEnd. What
// was stuck is one of: a pass asking for another; a field (kMsgTheField)
// asking for more rebuilds; an object that could not be deleted.
inline constexpr int32_t kMsgNotConverging = 108;
inline constexpr int32_t kMsgNotConvergingEnd = 109;
inline constexpr int32_t kMsgPassAskedForAnother = 110;
inline constexpr int32_t kMsgTheField = 111;
inline constexpr int32_t kMsgStillAsksForRebuild = 112;
inline constexpr int32_t kMsgCycles = 113;
inline constexpr int32_t kMsgTheRelation = 114;
inline constexpr int32_t kMsgTheTable = 115;
inline constexpr int32_t kMsgTheIndex = 116;
inline constexpr int32_t kMsgOfTable = 117;
inline constexpr int32_t kMsgCouldNotDelete = 118;
// Error 8941: kMsgTheVirtualTable, its name, kMsgNeedsModule, the module,
// kMsgModuleMissing. kMsgTheVirtualTable also titles its warnings.
inline constexpr int32_t kMsgTheVirtualTable = 144;
inline constexpr int32_t kMsgNeedsModule = 145;
inline constexpr int32_t kMsgModuleMissing = 146;
// Error 8942: kMsgReferenceScript, the file, kMsgScriptLine and the line,
// ": ", then SQLite's reason or kMsgNotASchemaStatement, and the statement.
inline constexpr int32_t kMsgReferenceScript = 147;
inline constexpr int32_t kMsgScriptLine = 148;
inline constexpr int32_t kMsgNotASchemaStatement = 149;
inline constexpr int32_t kMsgScriptLeavesTransaction = 150;
inline constexpr int32_t kMsgScriptIsEmpty = 151;
// File errors: the text, the path, ": " and the system's reason.
inline constexpr int32_t kMsgCannotFlush = 170;
inline constexpr int32_t kMsgCannotOpenFolderOf = 171;
inline constexpr int32_t kMsgCannotWrite = 172;
inline constexpr int32_t kMsgCannotRead = 173;
inline constexpr int32_t kMsgCannotReplace = 174;
inline constexpr int32_t kMsgCannotOpen = 175;
inline constexpr int32_t kMsgCannotCreateBeside = 176;
inline constexpr int32_t kMsgCannotSetMode = 177;
inline constexpr int32_t kMsgCannotCreate = 178;
inline constexpr int32_t kMsgCannotKeepOwnerOf = 179;
inline constexpr int32_t kMsgCannotDelete = 180;
inline constexpr int32_t kMsgReadOnlyProperty = 181;
inline constexpr int32_t kMsgMemberNotSupported = 182;
inline constexpr int32_t kMsgWithIdentifier = 183;

// Every entry above, for the catalogue's own check.
inline constexpr int32_t kLibraryErrorMessages[] = {
    kMsgCannotWriteFolder,
    kMsgCannotReadWriteFile,
    kMsgCannotKeepOwner,
    kMsgNotEnoughSpace,
    kMsgRunInterrupted,
    kMsgCancelledByProgram,
    kMsgInvalidPropertyValue,
    kMsgNotConverging,
    kMsgNotConvergingEnd,
    kMsgPassAskedForAnother,
    kMsgTheField,
    kMsgStillAsksForRebuild,
    kMsgCycles,
    kMsgTheRelation,
    kMsgTheTable,
    kMsgTheIndex,
    kMsgOfTable,
    kMsgCouldNotDelete,
    kMsgTheVirtualTable,
    kMsgNeedsModule,
    kMsgModuleMissing,
    kMsgReferenceScript,
    kMsgScriptLine,
    kMsgNotASchemaStatement,
    kMsgScriptLeavesTransaction,
    kMsgScriptIsEmpty,
};

}  // namespace dbupdate
