// Where a run keeps the rows it removes: a file beside the target, named
// after it ("shop.db" gives "shop.quarantine.db"), and the time a run writes
// beside each row.
#pragma once

#include <string>

namespace dbupdate {

std::string QuarantinePathFor(const std::string& target);

// The current time, UTC, as "YYYY-MM-DD HH:MM:SS".
std::string QuarantineTimeNow();

}  // namespace dbupdate
