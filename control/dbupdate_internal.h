// Component-internal access to a DBUpdate: the run state that only the run
// sets, and the link through which the engine reads and writes the counters.
// Host code never includes this header.
#pragma once

#include "control/dbupdate.h"

namespace dbupdate {

class DBUpdateInternal {
 public:
  static engine::ControlLink& Link(DBUpdate& control) { return control; }

  static bool Updating(const DBUpdate& control) { return control.updating_; }
  static void SetUpdating(DBUpdate& control, bool updating) { control.updating_ = updating; }

  static void SetStartTime(DBUpdate& control, double date) { control.start_time_ = date; }
  static void SetEndTime(DBUpdate& control, double date) { control.end_time_ = date; }
};

}  // namespace dbupdate
