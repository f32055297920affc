// The relations pass: every reference relation made in the database to
// update, or given its missing fields, with the wrong-value policy deciding
// about records that break a new relation, and the list of relations left
// out for the rest of the run.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/index_filling.h"
#include "engine/wrong_value_policy.h"
#include "messages/catalogue.h"

namespace dbupdate::engine {

namespace {

// What the database reports when a new relation cannot be appended.

// The indexes pass makes every index it can in one pass, so a relation that
// still cannot be appended in its second pass never will be: it is left out.
constexpr int kPassesARelationMayFail = 2;

std::vector<dao::FieldPair> FieldPairs(dao::Relation& relation) {
  std::vector<dao::FieldPair> pairs;
  for (const auto& field : relation.Fields().Members()) {
    pairs.push_back({field->Name(), field->ForeignName()});
  }
  return pairs;
}

}  // namespace

bool CActualizadorBase::EsRelacionNoCreada(std::string_view name) const {
  // Element 0 is the empty placeholder the stage starts with; it never matches.
  for (std::size_t i = 1; i < relaciones_no_creadas_.size(); ++i) {
    if (relaciones_no_creadas_[i] == name) return true;
  }
  return false;
}

void CActualizadorBase::RelationsPass(dao::Database& reference, dao::Database& target) {
  for (const auto& reference_relation : reference.Relations().Members()) {
    const std::string name = reference_relation->Name();
    if (EsRelacionNoCreada(name)) continue;

    const bool is_new = !ExisteRelacion(target, name);
    const std::shared_ptr<dao::Relation> relation =
        is_new ? target.CreateRelation(name, reference_relation->Table(),
                                       reference_relation->ForeignTable(),
                                       reference_relation->Attributes())
               : target.Relations().Item(name);

    std::optional<Change> rebuilt;
    if (!is_new) {
      rebuilt = MakeChange(ChangeAction::kRebuilt, ChangeObject::kRelation,
                           relation->ForeignTable(), name);
      rebuilt->old_declaration =
          ReadForReport([&] { return RelationDeclaration(*relation); }).value_or("");
    }
    int32_t field_count = 0;
    for (const auto& reference_field : reference_relation->Fields().Members()) {
      const std::string field_name = reference_field->Name();
      if (ExisteCampo(*relation, field_name)) continue;
      relation->Fields().Append(relation->CreateField(field_name));
      relation->Fields().Item(field_name)->SetForeignName(reference_field->ForeignName());
      ++field_count;
      if (!is_new) {
        repeat_ = true;
        NoteChange();
      }
    }

    if (rebuilt && field_count > 0) {
      rebuilt->new_declaration =
          ReadForReport([&] { return RelationDeclaration(*relation); }).value_or("");
      Report(*rebuilt);
    }
    if (is_new && AppendNewRelation(target, relation, field_count) == RelationAppend::kLeftOut) {
      continue;
    }
    CopyProperties(reference_relation->Properties(), relation->Properties(), AbsorbLookups::kYes);
  }
}

CActualizadorBase::RelationAppend CActualizadorBase::AppendNewRelation(
    dao::Database& target, const std::shared_ptr<dao::Relation>& relation, int32_t field_count) {
  const std::string name = relation->Name();
  bool indexes_cleared = false;
  for (;;) {
    try {
      target.Relations().Append(relation);
      break;
    } catch (const Error& error) {
      const int32_t number = error.number();
      if (number == kErrIndexNameTaken && !indexes_cleared) {
        // The index the relation would keep is taken by a same-named one: clear both tables.
        BorrarIndice(*target.TableDefs().Item(relation->Table()), name);
        BorrarIndice(*target.TableDefs().Item(relation->ForeignTable()), name);
        indexes_cleared = true;
        repeat_ = true;
        continue;
      }
      if (number == kErrIndexNameTaken || number == kErrNoUniqueIndex) {
        return WaitForLaterPass(*relation);
      }
      if (number == kErrRecordsBreakRule && !DeleteRecordsBreakingRelation(target, *relation)) {
        return RelationAppend::kLeftOut;
      }
      // Once more unguarded, so that a lasting failure leaves with its own error.
      target.Relations().Append(relation);
      break;
    }
  }
  AddToCounter(Counter::AddedRelations, 1);
  AddToCounter(Counter::AddedRelationsFields, field_count);
  repeat_ = true;
  NoteChange();
  Change added =
      MakeChange(ChangeAction::kAdded, ChangeObject::kRelation, relation->ForeignTable(), name);
  added.new_declaration =
      ReadForReport([&] { return RelationDeclaration(*relation); }).value_or("");
  Report(added);
  return RelationAppend::kAppended;
}

bool CActualizadorBase::DeleteRecordsBreakingRelation(dao::Database& target,
                                                      dao::Relation& relation) {
  switch (DecidirBorradoDeRegistros(
      control(), BlockedObject::Relation(relation.Name(), relation.ForeignTable()), left_out_)) {
    case WrongValueOutcome::kAbort:
      throw StopSynchronisation{};
    case WrongValueOutcome::kSkip:
      relaciones_no_creadas_.push_back(relation.Name());
      Warn(ChangeAction::kNotCreated, ChangeObject::kRelation, relation.ForeignTable(),
           relation.Name(),
           GetMessage(37) + relation.Name() + GetMessage(38) + relation.ForeignTable() +
               GetMessage(39));
      return false;
    case WrongValueOutcome::kDelete:
      break;
  }
  // One indexed statement: a foreign record with a null in a relation field
  // breaks no rule, and values compare by value, whatever their type.
  const int64_t deleted = target.DeleteOrphans(relation.ForeignTable(), relation.Table(),
                                               FieldPairs(relation), "relation " + relation.Name());
  AddToCounter(Counter::DeletedRegistersForNewReferentialIntegrityRules,
               static_cast<int32_t>(deleted));
  NoteChange();
  Report(MakeChange(ChangeAction::kDeleted, ChangeObject::kRecords, relation.ForeignTable(),
                    relation.Name(), deleted));
  return true;
}

CActualizadorBase::RelationAppend CActualizadorBase::WaitForLaterPass(
    const dao::Relation& relation) {
  const std::string name = relation.Name();
  if (++relation_failures_[name] < kPassesARelationMayFail) {
    repeat_ = true;
    return RelationAppend::kWaiting;
  }
  // Left out like a relation the policy dropped, and the run does not report success.
  relaciones_no_creadas_.push_back(name);
  left_out_ = true;
  Warn(ChangeAction::kNotCreated, ChangeObject::kRelation, relation.ForeignTable(), name,
       GetMessage(93) + name + GetMessage(94));
  return RelationAppend::kLeftOut;
}

}  // namespace dbupdate::engine
