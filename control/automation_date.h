// Automation dates: a double counting days from 30 December 1899, the form
// in which the control keeps the start and end of a run.
#pragma once

namespace dbupdate {

// The current moment as an automation date, in UTC, so that a difference of
// two moments is never bent by a change of daylight-saving time.
double NowAsAutomationDate();

}  // namespace dbupdate
