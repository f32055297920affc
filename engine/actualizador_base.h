// The schema synchronisation engine: brings an open database into line with
// an open reference, pass after pass, counting through its control. One
// object serves one synchronisation; it owns only its two name lists.
//
// Every loop of a run ends. A pass loop whose passes ask three times in a row
// for another pass without having changed anything, three returns in a row to
// the restart point with no change between them, and a field whose rebuild
// asks for a fourth further cycle end the run with Error kErrNotConverging,
// whose description names the object that could not be brought into line and
// why; the counters keep what was counted. Passes report their changes
// (NoteChange) and what they failed to do (NoteUnresolved) for this.
//
// A table or field whose name matches the reference only when letter case is
// ignored is renamed to the reference's spelling, keeping its data.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dao/model/database.h"
#include "dao/model/objects.h"
#include "dbupdate/changes.h"
#include "dbupdate/counters.h"
#include "dbupdate/error_numbers.h"
#include "engine/control_link.h"

namespace dbupdate::engine {

class CActualizadorBase {
 public:
  CActualizadorBase() = default;
  CActualizadorBase(const CActualizadorBase&) = delete;
  CActualizadorBase& operator=(const CActualizadorBase&) = delete;

  // The control whose counters and policy the run uses; nullptr clears it.
  void SetControlDBU(ControlLink* control) { control_ = control; }

  // True when the target's structure is fully in line with the reference;
  // False when a pass stopped early or something was left out. Errors that
  // no pass absorbs leave as dbupdate::Error.
  bool ActualizarEstructura(dao::Database& reference, dao::Database& target);

  bool ExisteRelacion(dao::Database& database, std::string_view name);
  bool ExisteTabla(dao::Database& database, std::string_view name);
  // object is a TableDef, Relation or Index; any other kind raises 8938.
  bool ExisteCampo(dao::Object& object, std::string_view name);
  // object is a Field or Index; any other kind raises 8938.
  bool ExistePropiedad(dao::Object& object, std::string_view name);
  bool ExisteIndice(dao::TableDef& table, std::string_view name);
  void RefrescarColecciones(dao::Database& database);
  void BorrarRelacion(dao::Database& database, std::string_view name);
  void BorrarIndice(dao::TableDef& table, std::string_view name);
  bool EsRelacionNoCreada(std::string_view name) const;
  bool CambiarTiposDeCampos(dao::Database& target, dao::Database& reference,
                            const std::string& table);
  bool TieneAutonumerico(dao::TableDef& table);

 private:
  // Thrown by a pass to end ActualizarEstructura at once with the result
  // False (the version stop, an abort under the wrong-value policy).
  struct StopSynchronisation {};
  // Thrown by a restarting step: the driver goes back to its restart point.
  struct BackToRestartPoint {};

  ControlLink& control() const;

  // Counters: read through the control, written back changed; an increment
  // beyond the 32-bit range raises overflow (error 6).
  int32_t CounterValue(Counter counter) const;
  void AddToCounter(Counter counter, int32_t amount);
  // One more of what the object counter counts.
  void CountObject(ObjectCounter counter);
  // Shows message n of the catalogue, followed by suffix.
  void ShowMessage(int32_t n, std::string_view suffix = {});

  // Hands one entry of the change list, or one warning, to the control.
  void Report(const Change& change) { control().ReportChange(change); }
  void Warn(ChangeAction action, ChangeObject object, std::string table, std::string name,
            std::string text, std::optional<int64_t> count = std::nullopt);

  // Every pass reports what it changed and what it could not do, so that a
  // loop that turns without changing anything can be ended.
  void NoteChange() { ++changes_; }
  void NoteUnresolved(std::string what) { unresolved_ = std::move(what); }
  // Called where a loop is about to turn again: ends the run with
  // kErrNotConverging when this makes too many turns in a row without a change.
  void CheckLoopMoves(int64_t changes_at_turn_start, int& idle_turns) const;

  // Driver stages.
  void RunCycles(dao::Database& reference, dao::Database& target);
  void RemovalPasses(dao::Database& reference, dao::Database& target);
  void RelationsAndIndexesStage(dao::Database& reference, dao::Database& target);
  void CheckDeferredRebuilds();

  // Removal passes.
  void RelationRemoval(dao::Database& reference, dao::Database& target);
  void TableRemoval(dao::Database& reference, dao::Database& target);
  void IndexAndFieldRemoval(dao::Database& reference, dao::Database& target);
  void IndexRemoval(dao::Database& target, dao::TableDef& reference_table, dao::TableDef& table);
  void FieldRemoval(dao::Database& reference, dao::Database& target, dao::TableDef& reference_table,
                    dao::TableDef& table);
  // The entry for an index about to be deleted, with its declaration.
  Change IndexDeletion(dao::TableDef& table, const std::string& name);
  void DeleteObsoleteIndex(dao::Database& target, dao::TableDef& table, const std::string& name);
  bool IndexShapeDiffers(dao::TableDef& reference_table, dao::Index& index,
                         dao::Index& reference_index);
  // Deletes the index or, when that fails, goes back to the restart point.
  void DeleteIndexOrRestart(dao::TableDef& table, const std::string& name);
  // Deletes an obsolete table, or renames it when only letter case differs.
  void RemoveOrRenameTable(dao::Database& reference, dao::Database& target,
                           const std::string& name);

  // Tables pass.
  void TablesPass(dao::Database& reference, dao::Database& target);
  void TableStep(dao::Database& reference, dao::Database& target, dao::TableDef& reference_table);
  void FieldStep(dao::TableDef& table, dao::Field& reference_field, bool new_table);
  // An entry for the field with its declaration as it stands (the new one
  // when added, else the old one).
  Change FieldEntry(ChangeAction action, const std::string& table, dao::Field& field);
  // Warnings for what the in-place step leaves different: AllowZeroLength,
  // a default on one side only; and, once the table's step is over, the
  // nulls of the fields it made required.
  void WarnOfFieldLeftDifferent(const std::string& table, dao::Field& field, dao::Field& reference);
  void WarnOfNullsKept(dao::Database& target, const std::string& table);
  static std::string AboutField(const std::string& table, const std::string& name);
  void AppendNewTable(dao::Database& target, const std::shared_ptr<dao::TableDef>& table);

  // Field rebuild.
  bool CreatePartners(dao::Database& target, dao::Database& reference, const std::string& table);
  void CopyIntoPartners(dao::Database& target, const std::string& table);
  bool SwapPartners(dao::Database& target, const std::string& table);
  // Puts the fields of the rebuilt table in the reference's order.
  void OrderAsReference(dao::Database& target, dao::Database& reference, const std::string& table);

  // Forecasts of the rebuilds later steps make anyway (see rebuild_forecast.cc).
  struct NewRelationTables {
    std::set<std::string> foreign;  // the tables that get a new relation
    std::set<std::string> primary;  // the tables a new relation refers to
  };
  // Read once after the relation removal, when first asked for.
  const NewRelationTables& TablesOfNewRelations(dao::Database& reference, dao::Database& target);
  // True when the tables pass or the relations pass rebuilds the table: a
  // field converted, a new key, declaration or relation.
  bool RebuildComing(dao::Database& reference, dao::Database& target,
                     dao::TableDef& reference_table, dao::TableDef& table);
  // Tells the target of a rebuild coming to the table, before what it spares.
  void ForecastRebuild(dao::Database& reference, dao::Database& target,
                       dao::TableDef& reference_table, dao::TableDef& table);
  // Before the table's new key: a new relation over it rebuilds it after.
  void ForecastRebuildAfterKey(dao::Database& reference, dao::Database& target,
                               const std::string& table);
  static bool DefinitionsDiffer(const dao::Field& field, const dao::Field& reference);

  // Brings the primary keys of one table into line with its reference table.
  void PrimaryKeysOfTable(dao::Database& reference, dao::Database& target,
                          dao::TableDef& reference_table, dao::TableDef& target_table);
  // The policy's answer for records whose fields of the key hold nulls:
  // true once they are deleted, false when the key is left out (warned of);
  // throws StopSynchronisation on abort.
  bool ClearNullsForKey(dao::Database& target, dao::TableDef& table, const std::string& key,
                        const std::vector<std::string>& fields);
  // One pass over the reference relations; sets repeat_ when it changed something.
  void RelationsPass(dao::Database& reference, dao::Database& target);
  // One pass over the reference indexes; sets repeat_ when it changed something.
  void IndexesPass(dao::Database& reference, dao::Database& target);
  // After the relations and indexes: views and triggers as the reference
  // has them, and none left that names what the database no longer has.
  void ViewsAndTriggersPass(dao::Database& reference, dao::Database& target);
  void DropViewOrTrigger(dao::Database& target, const dao::StoredStatement& statement);
  // Counts and lists a view or trigger that is gone.
  void ReportDropped(const dao::StoredStatement& statement);
  // The warning for one that is gone because it named what the file no longer has.
  void WarnOfBroken(const dao::StoredStatement& statement);
  void CreateViewsAndTriggers(dao::Database& target,
                              const std::vector<dao::StoredStatement>& wanted);
  // Virtual tables as single objects: dropped, made or made again with
  // their rows; kErrNoSuchModule, before any of them changes, when one to
  // touch needs a module this SQLite library lacks.
  void VirtualTablesPass(dao::Database& reference, dao::Database& target);
  void RequireModules(dao::Database& target, const std::vector<dao::StoredStatement>& wanted,
                      const std::vector<dao::StoredStatement>& present);
  // Reports the entry with the index's declaration as it now stands.
  void ReportIndex(Change entry, dao::Index& index);

  // Relations pass: appending one new relation, the records that break it,
  // and a relation that has to wait for a later pass.
  enum class RelationAppend { kAppended, kWaiting, kLeftOut };
  RelationAppend AppendNewRelation(dao::Database& target,
                                   const std::shared_ptr<dao::Relation>& relation,
                                   int32_t field_count);
  // False when the relation is left out; throws StopSynchronisation on abort.
  bool DeleteRecordsBreakingRelation(dao::Database& target, dao::Relation& relation);
  RelationAppend WaitForLaterPass(const dao::Relation& relation);

  ControlLink* control_ = nullptr;
  std::vector<std::string> relaciones_no_creadas_;
  std::vector<std::string> campos_a_cambiar_;
  // Fields of the table at hand that the reference makes required.
  std::vector<std::string> made_required_;

  // Run state of one ActualizarEstructura call.
  bool left_out_ = false;
  bool repeat_ = false;
  bool rebuild_ = false;
  int32_t table_number_ = 0;

  int64_t changes_ = 0;
  std::string unresolved_;
  // Fields whose rebuild asked for another cycle in this cycle ("table.field"),
  // and how many cycles each has asked for in the run.
  std::vector<std::string> deferred_this_cycle_;
  std::map<std::string, int> deferred_cycles_;
  // Passes of the stage in which each new relation could not be appended yet.
  std::map<std::string, int> relation_failures_;
  std::optional<NewRelationTables> new_relation_tables_;
};

}  // namespace dbupdate::engine
