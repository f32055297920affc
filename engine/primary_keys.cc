// The primary keys of one reference table, made in the table to update at
// the end of its step of the tables pass, with the wrong-value policy
// deciding about records whose key fields hold nulls.
#include <memory>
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

// The database reports a new key over a field that holds nulls with this number.

std::vector<std::string> FieldNames(dao::Index& index) {
  std::vector<std::string> names;
  for (const auto& field : index.Fields().Members()) names.push_back(field->Name());
  return names;
}

}  // namespace

void CActualizadorBase::PrimaryKeysOfTable(dao::Database& reference, dao::Database& target,
                                           dao::TableDef& reference_table,
                                           dao::TableDef& target_table) {
  for (const auto& reference_index : reference_table.Indexes().Members()) {
    std::string name;
    bool primary = false;
    try {
      name = reference_index->Name();
      primary = reference_index->Primary();
    } catch (const Error&) {
      continue;  // an index the reference cannot describe is passed over
    }
    if (!primary) continue;  // the indexes pass makes every other index

    const bool new_key = !ExisteIndice(target_table, name);
    const std::shared_ptr<dao::Index> key =
        new_key ? target_table.CreateIndex(name) : target_table.Indexes().Item(name);
    if (!new_key) {
      // A key that gains fields over records with nulls in them meets the
      // policy as a new key does.
      try {
        FillIndex(*this, *reference_index, *key, nullptr);
      } catch (const Error& error) {
        if (error.number() != kErrNullInKey) throw;
        if (ClearNullsForKey(target, target_table, name, FieldNames(*reference_index))) {
          FillIndex(*this, *reference_index, *key, nullptr);
        }
      }
      continue;
    }
    const int32_t field_count = FillIndex(*this, *reference_index, *key, nullptr);
    ForecastRebuildAfterKey(reference, target, target_table.Name());
    try {
      target_table.Indexes().Append(key);
    } catch (const Error& error) {
      if (error.number() != kErrNullInKey) {
        // Once more unguarded, so that a lasting failure leaves with its own error.
        target_table.Indexes().Append(key);
      } else {
        if (!ClearNullsForKey(target, target_table, name, FieldNames(*key))) continue;
        // Duplicates among the remaining records leave with their error.
        target_table.Indexes().Append(key);
      }
    }
    AddToCounter(Counter::AddedPrimaryKeysFields, field_count);
    AddToCounter(Counter::AddedPrimaryKeys, 1);
    NoteChange();
    Change added =
        MakeChange(ChangeAction::kAdded, ChangeObject::kIndex, target_table.Name(), name);
    added.new_declaration = ReadForReport([&] { return IndexDeclaration(*key); }).value_or("");
    Report(added);
  }
}

bool CActualizadorBase::ClearNullsForKey(dao::Database& target, dao::TableDef& table,
                                         const std::string& key,
                                         const std::vector<std::string>& fields) {
  switch (
      DecidirBorradoDeRegistros(control(), BlockedObject::PrimaryKey(table.Name()), left_out_)) {
    case WrongValueOutcome::kAbort:
      throw StopSynchronisation{};
    case WrongValueOutcome::kSkip:
      Warn(ChangeAction::kNotCreated, ChangeObject::kIndex, table.Name(), key,
           GetMessage(34) + table.Name() + GetMessage(35));
      return false;
    case WrongValueOutcome::kDelete:
      break;
  }
  // One statement over the key fields: each record counts once, however
  // many of its key fields are null.
  const int64_t deleted = target.DeleteRowsWithNull(table.Name(), fields, "primary key " + key);
  AddToCounter(Counter::DeletedRegistersForNullValuesInNewprimaryKeys,
               static_cast<int32_t>(deleted));
  NoteChange();
  Report(MakeChange(ChangeAction::kDeleted, ChangeObject::kRecords, table.Name(), key, deleted));
  return true;
}

}  // namespace dbupdate::engine
