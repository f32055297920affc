// The frame of a synchronisation: the cycles of removal passes and tables
// pass, the relations-and-indexes stage, the ways back to the restart point
// and the result.
#include <string>

#include "dbupdate/error.h"
#include "engine/actualizador_base.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate::engine {
namespace {

// Turns in a row without a change that a loop may make before the run ends.
constexpr int kIdleTurnsAllowed = 2;
// Cycles one field's rebuild may ask for before the run ends.
constexpr int kDeferredCyclesAllowed = 3;

Error NotConverging(const std::string& what) {
  return Error(kErrNotConverging,
               GetMessage(kMsgNotConverging) + what + GetMessage(kMsgNotConvergingEnd));
}

}  // namespace

// Returns true only when the run reaches its end with nothing left out. A StopSynchronisation
// thrown by a stage gives false, while other errors, such as the one for not converging, go on to
// the caller. The state of an earlier run is cleared first because the loops below read the
// counters and changes_ to decide what to do.
bool CActualizadorBase::ActualizarEstructura(dao::Database& reference, dao::Database& target) {
  left_out_ = false;
  repeat_ = false;
  rebuild_ = false;
  changes_ = 0;
  unresolved_.clear();
  deferred_this_cycle_.clear();
  deferred_cycles_.clear();
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    control().SetCounterValue(static_cast<Counter>(i), 0);
  }
  for (std::size_t i = 0; i < kObjectCounterCount; ++i) {
    control().SetObjectCounterValue(static_cast<ObjectCounter>(i), 0);
  }
  try {
    RunCycles(reference, target);
    RelationsAndIndexesStage(reference, target);
    ViewsAndTriggersPass(reference, target);
    // The application's own schema number and file kind, once the schema is its reference's.
    if (!left_out_) {
      // Skipped when something was left out, so that the target does not carry the reference's
      // version over a schema that still differs from it.
      target.SetUserVersion(reference.UserVersion());
      target.SetApplicationId(reference.ApplicationId());
    }
  } catch (const StopSynchronisation&) {
    return false;
  }
  return !left_out_;
}

// The caller owns idle_turns, so each loop counts its own idle turns in a row, and one turn with a
// change sets the count back to 0. With two allowed, counts 1 and 2 pass and the third idle turn
// throws.
void CActualizadorBase::CheckLoopMoves(int64_t changes_at_turn_start, int& idle_turns) const {
  if (changes_ != changes_at_turn_start) {
    idle_turns = 0;
    return;
  }
  if (++idle_turns > kIdleTurnsAllowed) {
    throw NotConverging(unresolved_.empty() ? GetMessage(kMsgPassAskedForAnother) : unresolved_);
  }
}

void CActualizadorBase::RunCycles(dao::Database& reference, dao::Database& target) {
  int idle_restarts = 0;
  int64_t changes_at_restart = changes_;
  for (;;) {
    try {
      RemovalPasses(reference, target);
      TablesPass(reference, target);
    } catch (const BackToRestartPoint&) {
      // Idle restarts are counted out here because RemovalPasses starts its own counts afresh on
      // each entry and could not notice a restart that keeps coming back.
      CheckLoopMoves(changes_at_restart, idle_restarts);
      changes_at_restart = changes_;
      continue;
    }
    if (!rebuild_) return;
    CheckDeferredRebuilds();
    ShowMessage(77);
  }
}

void CActualizadorBase::CheckDeferredRebuilds() {
  for (const std::string& field : deferred_this_cycle_) {
    // The counts add up over the cycles of one run under the key table.field: deferrals 1 to 3
    // pass, the fourth throws.
    if (++deferred_cycles_[field] > kDeferredCyclesAllowed) {
      throw NotConverging(GetMessage(kMsgTheField) + field + GetMessage(kMsgStillAsksForRebuild) +
                          std::to_string(kDeferredCyclesAllowed) + GetMessage(kMsgCycles));
    }
  }
  deferred_this_cycle_.clear();
}

void CActualizadorBase::RemovalPasses(dao::Database& reference, dao::Database& target) {
  repeat_ = true;
  int idle_field_turns = 0;
  // Both loops share repeat_. The inner one ends once relations and tables ask for nothing more;
  // if IndexAndFieldRemoval then sets it, the outer turn starts again with the relations.
  while (repeat_) {
    const int64_t field_turn_start = changes_;
    AddToCounter(Counter::PassesOnPreviousTablesFields, 1);
    int idle_table_turns = 0;
    while (repeat_) {
      const int64_t table_turn_start = changes_;
      // The counter runs on over the cycles, so only the first pass of a run goes without a
      // refresh.
      if (CounterValue(Counter::PassesOnPreviousTablesAndRelations) > 0) {
        RefrescarColecciones(target);
      }
      AddToCounter(Counter::PassesOnPreviousTablesAndRelations, 1);
      repeat_ = false;
      ShowMessage(7);
      RelationRemoval(reference, target);
      ShowMessage(8);
      TableRemoval(reference, target);
      if (repeat_) CheckLoopMoves(table_turn_start, idle_table_turns);
    }
    IndexAndFieldRemoval(reference, target);
    // Measured from before the inner loop, so changes made there also count as movement.
    if (repeat_) CheckLoopMoves(field_turn_start, idle_field_turns);
  }
}

void CActualizadorBase::RelationsAndIndexesStage(dao::Database& reference, dao::Database& target) {
  // Index 0 holds an empty name that is never compared.
  relaciones_no_creadas_.assign(1, std::string());
  repeat_ = true;
  int idle_turns = 0;
  while (repeat_) {
    const int64_t turn_start = changes_;
    if (CounterValue(Counter::PassesOnRelationsAndIndexes) > 0) RefrescarColecciones(target);
    AddToCounter(Counter::PassesOnRelationsAndIndexes, 1);
    repeat_ = false;
    const int32_t pass = CounterValue(Counter::PassesOnRelationsAndIndexes);
    if (pass == 1) {
      ShowMessage(13);
    } else {
      ShowMessage(12, std::to_string(pass));
    }
    RelationsPass(reference, target);
    IndexesPass(reference, target);
    if (repeat_) CheckLoopMoves(turn_start, idle_turns);
  }
}

}  // namespace dbupdate::engine
