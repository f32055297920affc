// The rebuild of fields whose definition differs from the reference: a
// partner with the reference definition beside each old field, one bulk copy
// of the records into the partners, then the swap of names.
#include <string>
#include <vector>

#include "common/text.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "engine/names.h"
#include "messages/progress.h"

namespace dbupdate::engine {
namespace {

// The bar is shown only for tables above this many records.
constexpr int64_t kRowsToShowBar = 2000;
// The bar moves on every this many records.
constexpr int64_t kRowsPerProgressStep = 200;

std::string Partner(const std::string& name) { return name + std::string(kRebuildSuffix); }

// The bar: reset, its maximum from three records on (one or two would read
// as the show and hide commands), shown above kRowsToShowBar, then a step
// every kRowsPerProgressStep records.
void ShowCopyProgress(int64_t rows) {
  if (rows == 0) return;
  ShowProgress("|0");
  if (rows >= 3) ShowProgress(Concatenated({"|-", std::to_string(rows)}));
  if (rows > kRowsToShowBar) ShowProgress("|-1");
  for (int64_t done = kRowsPerProgressStep; done <= rows; done += kRowsPerProgressStep) {
    ShowProgress(Concatenated({"|", std::to_string(done)}));
  }
}

}  // namespace

bool CActualizadorBase::TieneAutonumerico(dao::TableDef& table) {
  const int32_t count = table.Fields().Count();
  for (int32_t i = 0; i < count; ++i) {
    if (table.Fields().Item(i)->Attributes() & dao::dbAutoIncrField) return true;
  }
  return false;
}

bool CActualizadorBase::CambiarTiposDeCampos(dao::Database& target, dao::Database& reference,
                                             const std::string& table) {
  bool result = CreatePartners(target, reference, table);
  CopyIntoPartners(target, table);
  if (SwapPartners(target, table)) result = true;
  OrderAsReference(target, reference, table);
  return result;
}

bool CActualizadorBase::CreatePartners(dao::Database& target, dao::Database& reference,
                                       const std::string& table) {
  bool result = false;
  for (const std::string& name : campos_a_cambiar_) {
    auto target_table = target.TableDefs().Item(table);
    auto partner = target_table->CreateField(Partner(name));
    auto reference_table = reference.TableDefs().Item(table);
    auto reference_field = reference_table->Fields().Item(name);
    try {
      partner->SetAllowZeroLength(reference_field->AllowZeroLength());
    } catch (const Error&) {
      // not every type takes the setting; the partner keeps its default
    }
    const int32_t attributes = reference_field->Attributes();
    if ((attributes & dao::dbAutoIncrField) && TieneAutonumerico(*target_table)) {
      // Only one auto-increment field per table: this one gets its bit in a
      // later cycle, once the old one has gone, and is counted again then.
      partner->SetAttributes(attributes & ~dao::dbAutoIncrField);
      AddToCounter(Counter::UpdatedFields, -1);
      if (ExisteIndice(*reference_table, "PrimaryKey") &&
          ExisteCampo(*reference_table->Indexes().Item("PrimaryKey"), reference_field->Name())) {
        AddToCounter(Counter::AddedPrimaryKeys, -1);
        AddToCounter(Counter::AddedPrimaryKeysFields, -1);
      }
      deferred_this_cycle_.push_back(table + "." + name);
      result = true;
    } else {
      partner->SetAttributes(attributes);
    }
    partner->SetDefaultValue(reference_field->DefaultValue());
    partner->SetOrdinalPosition(reference_field->OrdinalPosition());
    partner->SetRequired(reference_field->Required());
    partner->SetSize(reference_field->Size());
    partner->SetType(reference_field->Type());
    partner->SetDeclaredType(reference_field->DeclaredType());
    partner->SetKeyWithoutNotNull(reference_field->KeyWithoutNotNull());
    partner->SetValidationRule(reference_field->ValidationRule());
    partner->SetValidationText(reference_field->ValidationText());
    partner->SetCollate(reference_field->Collate());
    target_table->Fields().Append(partner);
    target_table->Fields().Refresh();
    NoteChange();
  }
  return result;
}

void CActualizadorBase::CopyIntoPartners(dao::Database& target, const std::string& table) {
  auto target_table = target.TableDefs().Item(table);
  std::vector<dao::ColumnCopy> copies;
  for (const std::string& name : campos_a_cambiar_) {
    // An auto-increment partner keeps the numbers the table gave it.
    if (target_table->Fields().Item(Partner(name))->Attributes() & dao::dbAutoIncrField) continue;
    copies.push_back({name, Partner(name)});
  }
  // One statement for every listed field; its record count drives the bar
  // as a copy record by record would.
  ShowCopyProgress(target.CopyColumns(table, copies, 0, nullptr).rows);
}

bool CActualizadorBase::SwapPartners(dao::Database& target, const std::string& table) {
  bool result = false;
  for (const std::string& name : campos_a_cambiar_) {
    auto target_table = target.TableDefs().Item(table);
    try {
      target_table->Fields().Delete(name);
    } catch (const Error& error) {
      if (error.number() != kErrFieldInIndex) {
        target_table->Fields().Delete(name);
      } else {
        result = true;
        deferred_this_cycle_.push_back(table + "." + name);
        try {
          target_table->Fields().Item(name)->SetName(name + std::string(kIndexedLeftoverSuffix));
        } catch (const Error&) {
          // ignored: renaming the partner below reports a clash
        }
      }
    }
    target_table->Fields().Item(Partner(name))->SetName(name);
    NoteChange();
  }
  return result;
}

void CActualizadorBase::OrderAsReference(dao::Database& target, dao::Database& reference,
                                         const std::string& table) {
  // A position is a place among the table's fields: a partner that went in
  // beside its old field is one place off once the old field has gone. Placed
  // in the reference's order, each field lands behind those already placed.
  auto target_table = target.TableDefs().Item(table);
  for (const auto& reference_field : reference.TableDefs().Item(table)->Fields().Members()) {
    const std::string name = reference_field->Name();
    if (!ExisteCampo(*target_table, name)) continue;
    target_table->Fields().Item(name)->SetOrdinalPosition(reference_field->OrdinalPosition());
  }
}

}  // namespace dbupdate::engine
