// Every error number a caller of dbupdate can receive in Error::number()
// (or dbupdate_last_error_number), each named once. Descriptions come from
// the message catalogue in the control's language; the database layer's
// numbers carry that layer's own English texts, as the database engine
// reports them, and the source "dbupdate.dao".
#pragma once

#include <cstdint>

namespace dbupdate {

// Platform errors, numbered as automation hosts know them.
inline constexpr int32_t kErrInvalidCall = 5;
inline constexpr int32_t kErrOverflow = 6;
inline constexpr int32_t kErrOutOfMemory = 7;
inline constexpr int32_t kErrTypeMismatch = 13;
// An exception that is no dbupdate::Error escaped a run; the text names it.
inline constexpr int32_t kErrInternal = 51;
// The run was asked to stop (DBUpdate::Cancel, a host's CancelRequested)
// and ended at its next step as on any other error; the description says
// who asked.
inline constexpr int32_t kErrUserInterrupt = 18;
inline constexpr int32_t kErrObjectNotSet = 91;
inline constexpr int32_t kErrInvalidFileFormat = 321;
inline constexpr int32_t kErrResourceNotFound = 326;
inline constexpr int32_t kErrInvalidPropertyValue = 380;
inline constexpr int32_t kErrReadOnlyProperty = 383;
inline constexpr int32_t kErrMemberNotSupported = 438;

// File errors of a run's copies, replacements and deletions and of the
// property-bag file: the path and the system's reason in the description.
inline constexpr int32_t kErrFileNotFound = 53;
inline constexpr int32_t kErrDeviceIo = 57;
inline constexpr int32_t kErrDiskFull = 61;
inline constexpr int32_t kErrPermissionDenied = 70;
inline constexpr int32_t kErrPathFileAccess = 75;
inline constexpr int32_t kErrPathNotFound = 76;

// The control's own numbers. Update refuses its file names with these
// before anything changes.
inline constexpr int32_t kErrDBRefNotSet = 4567;
inline constexpr int32_t kErrDBToUpdateNotSet = 4568;
inline constexpr int32_t kErrDBRefNotFound = 4569;
inline constexpr int32_t kErrDBToUpdateNotFound = 4570;
inline constexpr int32_t kErrSameFiles = 4571;
// A table of the reference is missing from the target at the indexes pass.
inline constexpr int32_t kErrTableMissing = 5489;
// An out-of-range Language or RegisterDeletionForWrongValues.
inline constexpr int32_t kErrWrongValue = 8734;
// An existence test was handed an object of the wrong kind.
inline constexpr int32_t kErrWrongKindOfObject = 8938;
// The passes kept repeating without bringing an object into line; the
// description names the object.
inline constexpr int32_t kErrNotConverging = 8940;
// A virtual table to make, make again or drop needs a module this SQLite
// library does not have; the description names both.
inline constexpr int32_t kErrNoSuchModule = 8941;
// A reference kept as a .sql file holds a statement that fails, or one a
// schema file may not hold (ATTACH, VACUUM, most PRAGMAs, extensions); the
// description names the file, the line and the statement.
inline constexpr int32_t kErrReferenceScript = 8942;
// A run asked not to destroy data whose plan does (message 99 names the steps).
inline constexpr int32_t kErrDataLossForbidden = 8950;

// The database layer's numbers, which reach the caller unchanged.
inline constexpr int32_t kErrDatabaseReserved = 3000;
inline constexpr int32_t kErrInvalidArgument = 3001;
inline constexpr int32_t kErrTooManyTransactions = 3003;
inline constexpr int32_t kErrTableExists = 3010;
inline constexpr int32_t kErrObjectNotFound = 3011;
inline constexpr int32_t kErrObjectExists = 3012;
inline constexpr int32_t kErrUpdateWithoutEdit = 3020;
inline constexpr int32_t kErrNoCurrentRecord = 3021;
inline constexpr int32_t kErrDuplicateValue = 3022;
inline constexpr int32_t kErrDatabaseFileNotFound = 3024;
inline constexpr int32_t kErrDatabaseDiskFull = 3026;
inline constexpr int32_t kErrInvalidPassword = 3031;
inline constexpr int32_t kErrNoTransaction = 3034;
inline constexpr int32_t kErrDiskOrNetwork = 3043;
inline constexpr int32_t kErrInvalidPath = 3044;
inline constexpr int32_t kErrFileInUse = 3045;
inline constexpr int32_t kErrFileDamaged = 3049;
inline constexpr int32_t kErrCannotOpenFile = 3051;
inline constexpr int32_t kErrPropertyNotSettable = 3057;
inline constexpr int32_t kErrNullInKey = 3058;
inline constexpr int32_t kErrExpressionSyntax = 3075;
inline constexpr int32_t kErrInvalidName = 3125;
inline constexpr int32_t kErrFieldTooSmall = 3163;
inline constexpr int32_t kErrFieldNotUpdatable = 3164;
inline constexpr int32_t kErrFieldDefinedTwice = 3191;
inline constexpr int32_t kErrRelatedRecordsExist = 3200;
inline constexpr int32_t kErrRecordsBreakRule = 3201;
inline constexpr int32_t kErrDatabaseExists = 3204;
inline constexpr int32_t kErrInvalidOperation = 3219;
inline constexpr int32_t kErrInvalidFieldType = 3259;
inline constexpr int32_t kErrNoFieldDefined = 3264;
inline constexpr int32_t kErrItemNotFound = 3265;
inline constexpr int32_t kErrFieldInIndex = 3280;
inline constexpr int32_t kErrIndexUsedByRelation = 3281;
inline constexpr int32_t kErrPrimaryKeyExists = 3283;
inline constexpr int32_t kErrIndexNameTaken = 3284;
inline constexpr int32_t kErrIndexInRelationship = 3303;
inline constexpr int32_t kErrFormatRefuses = 3310;
inline constexpr int32_t kErrRequiredIsNull = 3314;
inline constexpr int32_t kErrZeroLengthRefused = 3315;
inline constexpr int32_t kErrValidationRuleBroken = 3317;
inline constexpr int32_t kErrNotADatabase = 3343;
inline constexpr int32_t kErrRelationWithoutFields = 3366;
inline constexpr int32_t kErrNameTaken = 3367;
inline constexpr int32_t kErrRelationFieldsMismatch = 3368;
inline constexpr int32_t kErrPropertyNotReplaceable = 3384;
inline constexpr int32_t kErrObjectInvalid = 3420;
inline constexpr int32_t kErrConversion = 3421;
inline constexpr int32_t kErrNoUniqueIndex = 3609;

}  // namespace dbupdate
