// Component-internal access to a DBUpdate: the run state that only the run
// sets, what a run holds while it lasts, and the link through which the
// engine reads and writes the counters. Host code never includes this header.
#pragma once

#include <memory>

#include "dao/sqlite/database.h"
#include "dao/sqlite/workspace.h"
#include "dbupdate/dbupdate.h"
#include "engine/actualizador_base.h"
#include "engine/control_link.h"
#include "messages/run_stop.h"

namespace dbupdate {

class DBUpdate::Internals : public engine::ControlLink {
 public:
  explicit Internals(DBUpdate& control) : control_(control) {}

  int32_t CounterValue(Counter counter) const override { return control_.CounterValue(counter); }
  void SetCounterValue(Counter counter, int32_t value) override {
    control_.SetCounterValue(counter, value);
  }
  int32_t ObjectCounterValue(ObjectCounter counter) const override {
    return control_.ObjectCounterValue(counter);
  }
  void SetObjectCounterValue(ObjectCounter counter, int32_t value) override {
    control_.SetObjectCounterValue(counter, value);
  }
  int32_t RegisterDeletionForWrongValues() const override {
    return control_.RegisterDeletionForWrongValues();
  }
  Host& host() override { return control_.host_; }
  void ReportChange(const Change& change) override { control_.ReportChange(change); }
  void ReportWarning(const Warning& warning) override { control_.ReportWarning(warning); }

  // Held by a run only while it lasts.
  dao::Workspace* workspace = nullptr;
  std::shared_ptr<dao::SqliteDatabase> database_to_update;
  std::shared_ptr<dao::SqliteDatabase> reference_database;
  std::shared_ptr<engine::CActualizadorBase> engine;
  // Set by Cancel, cleared when Update accepts a call.
  StopRequest stop;

 private:
  DBUpdate& control_;
};

class DBUpdateInternal {
 public:
  static engine::ControlLink& Link(DBUpdate& control) { return *control.internals_; }

  static bool Updating(const DBUpdate& control) { return control.updating_; }
  static void SetUpdating(DBUpdate& control, bool updating) { control.updating_ = updating; }

  static void SetStartTime(DBUpdate& control, double date) { control.start_time_ = date; }
  static void SetEndTime(DBUpdate& control, double date) { control.end_time_ = date; }
};

}  // namespace dbupdate
