// The indexes pass: every ordinary index of the reference tables made in the
// database to update. An index the data does not allow is left out quietly;
// one named after a relation left out in this run is not made at all.
#include <memory>
#include <string>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/index_filling.h"
#include "engine/names.h"
#include "messages/catalogue.h"

namespace dbupdate::engine {

namespace {

// Raised when a reference table is missing at this stage, which the tables pass rules out.

}  // namespace

void CActualizadorBase::IndexesPass(dao::Database& reference, dao::Database& target) {
  for (const auto& reference_table : reference.TableDefs().Members()) {
    if (IsSystemTable(reference_table->Attributes())) continue;
    const int32_t pass = CounterValue(Counter::PassesOnRelationsAndIndexes);
    if (pass <= 1) {
      ShowMessage(15);
    } else {
      ShowMessage(14, std::to_string(pass));
    }
    const std::string table_name = reference_table->Name();
    if (!ExisteTabla(target, table_name)) throw Error(kErrTableMissing, GetMessage(16));
    const std::shared_ptr<dao::TableDef> table = target.TableDefs().Item(table_name);

    for (const auto& reference_index : reference_table->Indexes().Members()) {
      std::string name;
      try {
        name = reference_index->Name();
        if (EsRelacionNoCreada(name) || reference_index->Primary()) continue;
      } catch (const Error&) {
        continue;  // an index the reference cannot describe is passed over
      }

      const bool new_index = !ExisteIndice(*table, name);
      const std::shared_ptr<dao::Index> index =
          new_index ? table->CreateIndex(name) : table->Indexes().Item(name);
      Change entry = MakeChange(new_index ? ChangeAction::kAdded : ChangeAction::kRebuilt,
                                ChangeObject::kIndex, table_name, name);
      if (!new_index) {
        entry.old_declaration =
            ReadForReport([&] { return IndexDeclaration(*index); }).value_or("");
      }
      const int32_t field_count = FillIndex(*this, *reference_index, *index, [&] {
        if (new_index) return;
        AddToCounter(Counter::AddedIndexesFields, 1);
        repeat_ = true;
        NoteChange();
      });
      if (!new_index) {
        if (field_count > 0) ReportIndex(entry, *index);
        continue;
      }

      try {
        table->Indexes().Append(index);
      } catch (const Error&) {
        // The data does not allow it (duplicates under a unique index): left out.
        Warn(ChangeAction::kNotCreated, ChangeObject::kIndex, table_name, name,
             GetMessage(90) + name + GetMessage(91) + table_name + GetMessage(92));
        continue;
      }
      AddToCounter(Counter::AddedIndexesFields, field_count);
      AddToCounter(Counter::AddedIndexes, 1);
      repeat_ = true;
      NoteChange();
      ReportIndex(entry, *index);
    }
  }
}

void CActualizadorBase::ReportIndex(Change entry, dao::Index& index) {
  entry.new_declaration = ReadForReport([&] { return IndexDeclaration(index); }).value_or("");
  Report(entry);
}

}  // namespace dbupdate::engine
