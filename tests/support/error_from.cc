/*
 * Turns a thrown Error into a return value; exceptions of other types pass through.
 */
#include "tests/support/error_from.h"

namespace dbupdate::testing {

Error ErrorFrom(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error;
  }
  return Error(0, "the action threw no error");
}

}  // namespace dbupdate::testing
