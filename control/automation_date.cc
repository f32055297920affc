/*
 * Turns the system clock's time since 1970 into fractional days and adds the epoch's offset: noon
 * on 1 January 1970 gives 25569.5.
 */
#include "control/automation_date.h"

#include <chrono>

namespace dbupdate {
namespace {

// 1 January 1970 as an automation date.
constexpr double kUnixEpoch = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

}  // namespace

double NowAsAutomationDate() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpoch + std::chrono::duration<double>(since_epoch).count() / kSecondsPerDay;
}

}  // namespace dbupdate
