// Error numbers that the control and the message layer raise themselves.
// Numbers of the database layer live with it (dao/).
#pragma once

#include <cstdint>

namespace dbupdate {

// Platform errors, numbered as automation hosts know them.
inline constexpr int32_t kErrOverflow = 6;
inline constexpr int32_t kErrTypeMismatch = 13;
inline constexpr int32_t kErrUserInterrupt = 18;
inline constexpr int32_t kErrFileNotFound = 53;
inline constexpr int32_t kErrPathFileAccess = 75;
inline constexpr int32_t kErrObjectNotSet = 91;
inline constexpr int32_t kErrInvalidFileFormat = 321;
inline constexpr int32_t kErrResourceNotFound = 326;
inline constexpr int32_t kErrInvalidPropertyValue = 380;
inline constexpr int32_t kErrReadOnlyProperty = 383;
inline constexpr int32_t kErrMemberNotSupported = 438;

// The control's own numbers.
inline constexpr int32_t kErrWrongValue = 8734;
// A run asked not to destroy data whose plan does (message 99 names the steps).
inline constexpr int32_t kErrDataLossForbidden = 8950;

}  // namespace dbupdate
