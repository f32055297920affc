// Runs an action that a test expects to fail and hands back the Error it
// threw, so that number, description and source can be checked in one line.
#pragma once

#include <cstdint>
#include <functional>

#include "dbupdate/error.h"

namespace dbupdate::testing {

// The Error the action threw; when it threw none, an Error of number 0
// saying so, which no expected number matches.
Error ErrorFrom(const std::function<void()>& action);

// ErrorFrom(action).number(): 0 when the action did not fail.
inline int32_t ErrorNumberOf(const std::function<void()>& action) {
  return ErrorFrom(action).number();
}

}  // namespace dbupdate::testing
