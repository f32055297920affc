// The source every Error thrown by the database layer carries, in one place
// below every dao folder so that the lowest of them can throw too.
#pragma once

namespace dbupdate::dao {

inline constexpr const char* kErrorSource = "dbupdate.dao";

}  // namespace dbupdate::dao
