// The removal passes: relations, tables, then indexes and fields of the
// database to update that the reference no longer has, or has in a form the
// later passes cannot reach by changing them in place.
#include <optional>
#include <string>
#include <utility>

#include "common/text.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/names.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate::engine {
namespace {

// Runs the step, absorbing a failure: returns the error, if any.
template <typename Step>
std::optional<Error> Absorbed(const Step& step) {
  // Only an Error is turned into a return value; other exception types pass through to the caller.
  // An empty optional therefore means the step ran to its end.
  try {
    step();
    return std::nullopt;
  } catch (const Error& error) {
    return error;
  }
}

// Deletes the member, absorbing a failure: returns the error, if any.
template <typename T>
std::optional<Error> DeleteAbsorbed(dao::Collection<T>& collection, std::string_view name) {
  return Absorbed([&] { collection.Delete(name); });
}

std::string Quoted(std::string_view name) { return Concatenated({"\"", name, "\""}); }

std::string CouldNotDelete(const std::string& what, const Error& error) {
  return what + GetMessage(kMsgCouldNotDelete) + std::to_string(error.number()) + ": " +
         error.description() + ")";
}

// The verdict picks the way of deletion: kObsolete goes to DeleteObsoleteIndex, which may drop a
// relation standing in the way, and the two differing verdicts go to DeleteIndexOrRestart, which
// gives up the pass when the deletion fails.
enum class IndexVerdict { kKeep, kObsolete, kFieldsDiffer, kPropertiesDiffer };

// Only the descending bit is looked at, so other attribute bits never make two terms differ in
// direction.
bool Descending(dao::Field& field) { return (field.Attributes() & dao::dbDescending) != 0; }

// Declared alike by the file: an index of its own, or the same UNIQUE
// constraint of the table's statement, named or not.
bool DeclaredAlike(dao::Index& index, dao::Index& reference) {
  for (const char* property : {"Constraint", "ConstraintNamed"}) {
    if (index.Properties().Item(property)->GetValue() !=
        reference.Properties().Item(property)->GetValue()) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The index holds the reference's terms in their order, each sorted and
// collated alike, over the same condition. The reference may go on with
// terms the indexes pass appends, but only plain ascending columns: those
// are all an existing index takes.
bool CActualizadorBase::IndexShapeDiffers(dao::TableDef& reference_table, dao::Index& index,
                                          dao::Index& reference_index) {
  if (index.Where() != reference_index.Where()) return true;
  const auto fields = index.Fields().Members();
  const auto wanted = reference_index.Fields().Members();
  // Past this check the index has at most as many terms as the reference, so the loop over wanted
  // visits every term of both.
  if (fields.size() > wanted.size()) return true;
  // With a reference over (A, B, C), an index over (A, B) is kept if C is a plain ascending column
  // of the reference table. It differs if C is descending, has a collation or is no field of that
  // table. An index over (B, A) differs at the first term.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    dao::Field& want = *wanted[i];
    if (i < fields.size()) {
      if (fields[i]->Name() != want.Name() || fields[i]->Collate() != want.Collate() ||
          Descending(*fields[i]) != Descending(want)) {
        return true;
      }
    } else if (!want.Collate().empty() || Descending(want) ||
               !ExisteCampo(reference_table, want.Name())) {
      return true;
    }
  }
  return false;
}

void CActualizadorBase::RelationRemoval(dao::Database& reference, dao::Database& target) {
  for (const auto& relation : target.Relations().Members()) {
    const std::string name = relation->Name();
    bool absent = !ExisteRelacion(reference, name);
    bool differs = false;
    if (!absent) {
      auto reference_relation = reference.Relations().Item(name);
      differs = reference_relation->Attributes() != relation->Attributes();
      if (!differs) {
        // Fields are checked in one direction only: a target relation over (A) is kept when the
        // reference has (A, B), since RelationsPass adds B to it. One over (A, C) differs, is
        // deleted here and can then be made anew by RelationsPass.
        for (const auto& field : relation->Fields().Members()) {
          if (!ExisteCampo(*reference_relation, field->Name())) {
            differs = true;
            break;
          }
        }
      }
    }
    if (!absent && !differs) continue;
    // The change is put together before the deletion because the declaration is read from the
    // relation itself; it is reported only if the deletion succeeds.
    Change deleted =
        MakeChange(ChangeAction::kDeleted, ChangeObject::kRelation, relation->ForeignTable(), name);
    deleted.old_declaration =
        ReadForReport([&] { return RelationDeclaration(*relation); }).value_or("");
    const auto failure = DeleteAbsorbed(target.Relations(), name);
    if (failure) {
      NoteUnresolved(CouldNotDelete(GetMessage(kMsgTheRelation) + Quoted(name), *failure));
    } else {
      NoteChange();
      AddToCounter(Counter::DeletedRelations, 1);
      Report(deleted);
    }
    // A relation that differs asks for another pass whether or not it could be deleted; one that
    // the reference lacks asks for it only after a successful deletion.
    if (differs || !failure) repeat_ = true;
  }
}

void CActualizadorBase::TableRemoval(dao::Database& reference, dao::Database& target) {
  for (const auto& table : target.TableDefs().Members()) {
    if (IsSystemTable(table->Attributes())) continue;
    const std::string name = table->Name();
    if (!ExisteTabla(reference, name)) RemoveOrRenameTable(reference, target, name);
  }
}

void CActualizadorBase::RemoveOrRenameTable(dao::Database& reference, dao::Database& target,
                                            const std::string& name) {
  // This search has to come before the deletion below: a table "orders" that the reference spells
  // "Orders" is renamed and keeps its rows, and only a table with no such namesake is deleted.
  for (const auto& reference_table : reference.TableDefs().Members()) {
    if (IsSystemTable(reference_table->Attributes())) continue;
    const std::string spelling = reference_table->Name();
    if (SameNameIgnoringCase(spelling, name)) {
      // The database tells table names apart without letter case, so the
      // new spelling is reached through a name of its own.
      auto table = target.TableDefs().Item(name);
      table->SetName(spelling + std::string(kRebuildSuffix));
      table->SetName(spelling);
      NoteChange();
      Change renamed = MakeChange(ChangeAction::kRenamed, ChangeObject::kTable, spelling, spelling);
      renamed.old_declaration = name;
      renamed.new_declaration = spelling;
      Report(renamed);
      return;
    }
  }
  // The row count and the declaration must be read while the table still exists. A read that fails
  // leaves the report without that detail and does not stop the deletion.
  Change deleted = MakeChange(ChangeAction::kDeleted, ChangeObject::kTable, name, name,
                              ReadForReport([&] { return target.CountRows(name); }));
  deleted.old_declaration =
      ReadForReport([&] { return TableDeclaration(*target.TableDefs().Item(name)); }).value_or("");
  const auto failure = DeleteAbsorbed(target.TableDefs(), name);
  if (failure) {
    NoteUnresolved(CouldNotDelete(GetMessage(kMsgTheTable) + Quoted(name), *failure));
  } else {
    NoteChange();
    AddToCounter(Counter::DeletedTables, 1);
    Report(deleted);
  }
  // Set after a failed deletion too, so that the next pass can try the table again.
  repeat_ = true;
}

void CActualizadorBase::IndexAndFieldRemoval(dao::Database& reference, dao::Database& target) {
  // TablesOfNewRelations fills this once and then reuses it. Emptying it here makes the forecasts
  // of this pass count a relation that was deleted in the meantime as one still to be made.
  new_relation_tables_.reset();
  for (const auto& table : target.TableDefs().Members()) {
    const int32_t pass = CounterValue(Counter::PassesOnPreviousTablesFields);
    if (pass == 1) {
      ShowMessage(10);
    } else {
      ShowMessage(9, std::to_string(pass));
    }
    if (IsSystemTable(table->Attributes())) continue;
    // This relies on TableRemoval having dealt with the tables that the reference lacks or spells
    // differently.
    auto reference_table = reference.TableDefs().Item(table->Name());
    // Indexes go before fields because a field still held by an index cannot be deleted;
    // FieldRemoval would meet that as kErrFieldInIndex.
    IndexRemoval(target, *reference_table, *table);
    FieldRemoval(reference, target, *reference_table, *table);
  }
}

void CActualizadorBase::IndexRemoval(dao::Database& target, dao::TableDef& reference_table,
                                     dao::TableDef& table) {
  for (const auto& index : table.Indexes().Members()) {
    std::string name;
    IndexVerdict verdict = IndexVerdict::kKeep;
    // The try block covers only the reading and comparing. The deletions are made after it, so
    // that their errors, and the BackToRestartPoint they may throw, are not swallowed by the catch
    // below.
    try {
      name = index->Name();
      if (!ExisteIndice(reference_table, name)) {
        verdict = IndexVerdict::kObsolete;
      } else {
        auto reference_index = reference_table.Indexes().Item(name);
        // Looks only for index fields that the reference index lacks. Fields missing from the
        // index itself are judged by IndexShapeDiffers, which allows those that can still be
        // appended.
        for (const auto& field : index->Fields().Members()) {
          if (!ExisteCampo(*reference_index, field->Name())) {
            verdict = IndexVerdict::kFieldsDiffer;
            break;
          }
        }
        if (verdict == IndexVerdict::kKeep &&
            (index->Foreign() != reference_index->Foreign() ||
             index->IgnoreNulls() != reference_index->IgnoreNulls() ||
             index->Primary() != reference_index->Primary() ||
             index->Required() != reference_index->Required() ||
             index->Unique() != reference_index->Unique() ||
             IndexShapeDiffers(reference_table, *index, *reference_index) ||
             !DeclaredAlike(*index, *reference_index))) {
          verdict = IndexVerdict::kPropertiesDiffer;
        }
      }
    } catch (const Error&) {
      continue;  // an index that cannot be read is left for the next pass
    }
    switch (verdict) {
      case IndexVerdict::kKeep:
        break;
      case IndexVerdict::kObsolete:
        DeleteObsoleteIndex(target, table, name);
        break;
      case IndexVerdict::kFieldsDiffer:
        // Returns only if the index is gone, so the loop can go on with the next index of the same
        // table.
        DeleteIndexOrRestart(table, name);
        repeat_ = true;
        break;
      case IndexVerdict::kPropertiesDiffer:
        DeleteIndexOrRestart(table, name);
        repeat_ = true;
        // The remaining indexes of this table are not looked at now; repeat_ brings them up again
        // in the next pass.
        return;  // the fields of the table come next
    }
  }
}

void CActualizadorBase::DeleteObsoleteIndex(dao::Database& target, dao::TableDef& table,
                                            const std::string& name) {
  const Change deleted = IndexDeletion(table, name);
  const auto failure = DeleteAbsorbed(table.Indexes(), name);
  // Here the relation is what gets deleted, not the index: with the relation out of the way, the
  // next pass can delete the index. Nothing is counted or reported as a deleted index until then.
  if (failure && failure->number() == kErrIndexUsedByRelation) {
    try {
      BorrarRelacion(target, name);
    } catch (const Error&) {
      // the index stays; the next pass tries again
    }
    NoteUnresolved(CouldNotDelete(
        GetMessage(kMsgTheIndex) + Quoted(name) + GetMessage(kMsgOfTable) + Quoted(table.Name()),
        *failure));
    repeat_ = true;
    return;
  }
  // For any other error the deletion is tried once more unguarded, so a lasting failure leaves
  // with its own error and the lines below run only when the index is gone.
  if (failure) table.Indexes().Delete(name);
  NoteChange();
  repeat_ = true;
  AddToCounter(Counter::DeletedIndexes, 1);
  Report(deleted);
}

// Must be called before the index is deleted, as it looks the index up by name to read its
// declaration.
Change CActualizadorBase::IndexDeletion(dao::TableDef& table, const std::string& name) {
  Change deleted = MakeChange(ChangeAction::kDeleted, ChangeObject::kIndex, table.Name(), name);
  deleted.old_declaration =
      ReadForReport([&] { return IndexDeclaration(*table.Indexes().Item(name)); }).value_or("");
  return deleted;
}

void CActualizadorBase::DeleteIndexOrRestart(dao::TableDef& table, const std::string& name) {
  const Change deleted = IndexDeletion(table, name);
  const auto failure = DeleteAbsorbed(table.Indexes(), name);
  if (failure) {
    NoteUnresolved(CouldNotDelete(
        GetMessage(kMsgTheIndex) + Quoted(name) + GetMessage(kMsgOfTable) + Quoted(table.Name()),
        *failure));
    // The failure is noted before the throw, which leaves IndexRemoval as well. Callers can thus
    // take a normal return as proof that the index was deleted.
    throw BackToRestartPoint{};
  }
  NoteChange();
  AddToCounter(Counter::DeletedIndexes, 1);
  Report(deleted);
}

void CActualizadorBase::FieldRemoval(dao::Database& reference, dao::Database& target,
                                     dao::TableDef& reference_table, dao::TableDef& table) {
  bool forecast = false;
  for (const auto& field : table.Fields().Members()) {
    const std::string name = field->Name();
    if (ExisteCampo(reference_table, name)) continue;
    // A field that differs from the reference only in letter case is renamed and keeps its values.
    // The continue below skips the forecast, the deletion and the request for another pass.
    if (auto spelling = SpellingIgnoringCase(reference_table.Fields(), name)) {
      field->SetName(*spelling);
      NoteChange();
      Change renamed =
          MakeChange(ChangeAction::kRenamed, ChangeObject::kField, table.Name(), *spelling);
      renamed.old_declaration = name;
      renamed.new_declaration = *spelling;
      Report(renamed);
      continue;
    }
    // A table that a later step rebuilds anyway loses the field in that copy.
    if (!std::exchange(forecast, true)) ForecastRebuild(reference, target, reference_table, table);
    // A temporary field of a rebuild is the rebuild's own business.
    std::optional<Change> deleted;
    // For a temporary field deleted stays empty, which later means no count, no report and a plain
    // deletion without the quarantine.
    if (!IsTemporaryFieldName(name)) {
      AddToCounter(Counter::DeletedFields, 1);
      deleted = MakeChange(ChangeAction::kDeleted, ChangeObject::kField, table.Name(), name,
                           ReadForReport([&] { return target.CountValues(table.Name(), name); }));
      deleted->old_declaration =
          ReadForReport([&] { return FieldDeclaration(*field); }).value_or("");
    }
    // A field that holds data leaves its values in the quarantine.
    const auto remove = [&] {
      // A field with 3 counted values goes through DeleteFieldKeepingValues, one with 0 through
      // the plain deletion.
      if (deleted && deleted->count.value_or(0) > 0) {
        target.DeleteFieldKeepingValues(table.Name(), name, "deletion of field " + name);
      } else {
        table.Fields().Delete(name);
      }
    };
    auto failure = Absorbed(remove);
    // The primary key may still hold the field, so it is cleared and the same removal runs again.
    // That second call is unguarded: if it fails too, its error leaves the method. Resetting
    // failure lets a success be reported as usual.
    if (failure && failure->number() == kErrFieldInIndex) {
      BorrarIndice(table, "PrimaryKey");
      remove();
      failure.reset();
    }
    if (failure) {
      NoteUnresolved(CouldNotDelete(
          GetMessage(kMsgTheField) + Quoted(name) + GetMessage(kMsgOfTable) + Quoted(table.Name()),
          *failure));
    } else {
      NoteChange();
      if (deleted) Report(*deleted);
    }
    // Reached after a failed deletion as well as a successful one, so the next pass looks at the
    // table again.
    repeat_ = true;
  }
}

}  // namespace dbupdate::engine
