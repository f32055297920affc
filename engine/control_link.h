// What the engine needs of the control that runs it: the counters, the
// wrong-value policy and the host for its message boxes. Declared here so
// that the engine never includes the control; the control implements it.
#pragma once

#include <cstdint>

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
};

}  // namespace dbupdate::engine
