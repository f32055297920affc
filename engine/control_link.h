// What the engine needs of the control that runs it: the counters, the
// wrong-value policy, the host for its message boxes, and where it reports
// each change and warning as it makes it (a dry run's reports are its plan).
// Declared here so that the engine never includes the control; the control
// implements it.
#pragma once

#include <cstdint>

#include "dbupdate/changes.h"
#include "dbupdate/counters.h"
#include "dbupdate/host.h"

namespace dbupdate::engine {

class ControlLink {
 public:
  virtual ~ControlLink() = default;
  virtual int32_t CounterValue(Counter counter) const = 0;
  // Stores the value as given; the component-internal write access.
  virtual void SetCounterValue(Counter counter, int32_t value) = 0;
  virtual int32_t ObjectCounterValue(ObjectCounter counter) const = 0;
  virtual void SetObjectCounterValue(ObjectCounter counter, int32_t value) = 0;
  // RegisterDeletionForWrongValues: 0 auto deletion, 1 no create, 2 abort, 3 prompt.
  virtual int32_t RegisterDeletionForWrongValues() const = 0;
  virtual Host& host() = 0;
  // One thing done, reported when it is done; a link that keeps no list
  // ignores them.
  virtual void ReportChange(const Change& change) { (void)change; }
  // One thing absorbed, skipped or left different from the reference.
  virtual void ReportWarning(const Warning& warning) { (void)warning; }
};

}  // namespace dbupdate::engine
