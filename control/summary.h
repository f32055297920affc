// The texts of the run summary and of the elapsed time, in the current
// message language. Pure functions of the values they are given.
#pragma once

#include <string>

namespace dbupdate {

class DBUpdate;

// From start to end (automation dates): "H hours , M minutes" when the
// hour of the difference's time of day is not 0, else "M minutes, S seconds"
// when its minute is not 0, else "S seconds" (message texts 43, 42, 63);
// whole days are dropped. A start of 0 (no run yet) gives "0 seconds".
std::string ElapsedTimeText(double start, double end);

// Twenty lines, each a message, a value and CR LF: the counters in the
// summary's order, then the elapsed time.
std::string SummaryText(const DBUpdate& control);

}  // namespace dbupdate
