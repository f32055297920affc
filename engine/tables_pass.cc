// The tables pass: every user table of the reference exists in the database
// to update with the same fields; differing fields go to the rebuild, and
// each table is then handed to its primary-key step.
#include <string>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "dbupdate/host.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/names.h"
#include "messages/catalogue.h"
#include "messages/progress.h"

namespace dbupdate::engine {
// Decides between rebuilding a field and adjusting it in place. Required and the ordinal position
// are not compared, since FieldStep sets them on the existing field, and neither is
// AllowZeroLength, which only leads to a warning. Adding a property here makes a difference in it
// cost a rebuild.
bool CActualizadorBase::DefinitionsDiffer(const dao::Field& field, const dao::Field& reference) {
  bool differs = false;
  differs |= field.Attributes() != reference.Attributes();
  // A default added or taken away differs like any other: none reads null.
  differs |= field.DefaultValue() != reference.DefaultValue();
  differs |= field.Size() != reference.Size();
  differs |= field.Type() != reference.Type();
  differs |= field.ValidationRule() != reference.ValidationRule();
  differs |= field.ValidationText() != reference.ValidationText();
  differs |= field.Collate() != reference.Collate();
  return differs;
}

namespace {

// A setting the table may refuse (3057) is skipped; any other failure is
// tried once more and then leaves.
template <typename Assign>
void AssignInPlace(const Assign& assign) {
  try {
    assign();
  } catch (const Error& error) {
    if (error.number() == kErrPropertyNotSettable) return;
    // No handler covers this second attempt, so whatever it throws, 3057 included, reaches the
    // caller.
    assign();
  }
}

}  // namespace

// Walks the reference's user tables in order and gives each to TableStep. The pass counter goes up
// before the loop because the progress text reads it.
void CActualizadorBase::TablesPass(dao::Database& reference, dao::Database& target) {
  table_number_ = 0;
  AddToCounter(Counter::PassesOnTables, 1);
  // TableStep turns this on when CambiarTiposDeCampos returns true, so it has to start each pass
  // off.
  rebuild_ = false;
  deferred_this_cycle_.clear();
  for (const auto& reference_table : reference.TableDefs().Members()) {
    if (IsSystemTable(reference_table->Attributes())) continue;
    // Counted after the system tables are skipped, so the numbers shown have no gaps.
    ++table_number_;
    const int32_t pass = CounterValue(Counter::PassesOnTables);
    std::string number = std::to_string(table_number_);
    // From the second pass on the text carries the pass as well: table 3 in pass 2 gives "3",
    // message 76 and "2".
    if (pass > 1) number += GetMessage(76) + std::to_string(pass);
    ShowMessage(11, number);
    TableStep(reference, target, *reference_table);
  }
}

// The order matters: fields first, then the table's own declaration, then the primary key, and
// last the count of nulls. For a new table the fields are gathered on an object that joins the
// database only in AppendNewTable.
void CActualizadorBase::TableStep(dao::Database& reference, dao::Database& target,
                                  dao::TableDef& reference_table) {
  const std::string name = reference_table.Name();
  const bool new_table = !ExisteTabla(target, name);
  std::shared_ptr<dao::TableDef> table =
      new_table ? target.CreateTableDef(name) : target.TableDefs().Item(name);
  // FieldStep fills both lists for the current table; names left from the table before would be
  // rebuilt or counted in the wrong one.
  campos_a_cambiar_.clear();
  made_required_.clear();
  for (const auto& reference_field : reference_table.Fields().Members()) {
    FieldStep(*table, *reference_field, new_table);
  }
  // One call rebuilds all the differing fields together. The list stays empty for a new table, as
  // FieldStep adds names only for an existing one.
  if (!campos_a_cambiar_.empty()) {
    ShowMessage(74, std::to_string(table_number_) + "...");
    if (CambiarTiposDeCampos(target, reference, name)) rebuild_ = true;
    ShowProgress("@");
    ShowProgress("|-2");
  }
  if (new_table) {
    table->SetDeclaration(reference_table.Declaration());
    AppendNewTable(target, table);
    // Reached only once the append has succeeded, so a refused table is not counted.
    AddToCounter(Counter::AddedTables, 1);
    Change added = MakeChange(ChangeAction::kAdded, ChangeObject::kTable, name, name);
    added.new_declaration = ReadForReport([&] { return TableDeclaration(*table); }).value_or("");
    Report(added);
  } else if (!target.SameDeclaration(table->Declaration(), reference_table.Declaration())) {
    // Before the key: a new key rebuilds the table, and this change with it.
    const std::string before = ReadForReport([&] { return TableDeclaration(*table); }).value_or("");
    // The old text was read above because this call replaces it. As the comparison comes after the
    // field rebuild, a table that differed only in its fields does not get here.
    table->SetDeclaration(reference_table.Declaration());
    CountObject(ObjectCounter::ChangedTableDeclarations);
    NoteChange();
    Change rebuilt = MakeChange(ChangeAction::kRebuilt, ChangeObject::kTable, name, name);
    rebuilt.old_declaration = before;
    rebuilt.new_declaration = ReadForReport([&] { return TableDeclaration(*table); }).value_or("");
    Report(rebuilt);
  }
  PrimaryKeysOfTable(reference, target, reference_table, *table);
  // After the key, whose records with nulls may have gone.
  WarnOfNullsKept(target, name);
}

// Takes one of three ways: a differing field is queued for the rebuild, a matching one is adjusted
// in place, a missing one is created. Names go into made_required_ only for tables that already
// exist, since a new one has no rows to hold nulls.
void CActualizadorBase::FieldStep(dao::TableDef& table, dao::Field& reference_field,
                                  bool new_table) {
  const std::string name = reference_field.Name();
  if (ExisteCampo(table, name)) {
    if (new_table) return;
    auto field = table.Fields().Item(name);
    if (DefinitionsDiffer(*field, reference_field)) {
      campos_a_cambiar_.push_back(name);
      // The rebuilt field keeps the nulls it holds, as an appended one does.
      if (!field->Required() && reference_field.Required()) made_required_.push_back(name);
      // Counted and reported when queued, while the old definition can still be read; the rebuild
      // itself follows in TableStep.
      AddToCounter(Counter::UpdatedFields, 1);
      Change rebuilt = FieldEntry(ChangeAction::kRebuilt, table.Name(), *field);
      rebuilt.new_declaration =
          ReadForReport([&] { return FieldDeclaration(reference_field); }).value_or("");
      Report(rebuilt);
      return;
    }
    // Both the flag and the old declaration have to be taken before the assignments below change
    // the field.
    const bool was_required = field->Required();
    Change changed = FieldEntry(ChangeAction::kChanged, table.Name(), *field);
    AssignInPlace([&] { field->SetOrdinalPosition(reference_field.OrdinalPosition()); });
    AssignInPlace([&] { field->SetRequired(reference_field.Required()); });
    // Compares with what the field now says, not with the reference, so a setting refused with
    // 3057 is not reported as a change. A new ordinal position alone is not reported either.
    if (was_required != field->Required()) {
      changed.new_declaration =
          ReadForReport([&] { return FieldDeclaration(*field); }).value_or("");
      Report(changed);
    }
    // Set or refused, nulls the field holds stay: looked for once the key is made.
    if (!was_required && reference_field.Required()) made_required_.push_back(name);
    WarnOfFieldLeftDifferent(table.Name(), *field, reference_field);
    return;
  }
  auto field = table.CreateField(name, reference_field.Type(), reference_field.Size());
  field->SetAttributes(reference_field.Attributes());
  field->SetDefaultValue(reference_field.DefaultValue());
  field->SetOrdinalPosition(reference_field.OrdinalPosition());
  field->SetRequired(reference_field.Required());
  field->SetSize(reference_field.Size());
  field->SetType(reference_field.Type());
  field->SetDeclaredType(reference_field.DeclaredType());
  field->SetValidationRule(reference_field.ValidationRule());
  field->SetValidationText(reference_field.ValidationText());
  field->SetCollate(reference_field.Collate());
  field->SetKeyWithoutNotNull(reference_field.KeyWithoutNotNull());
  // The field is appended with its properties already set, so the table receives the complete
  // definition.
  table.Fields().Append(field);
  NoteChange();
  AddToCounter(Counter::AddedFields, 1);
  // A new table is reported by TableStep as a whole, with its full declaration, so its fields get
  // no entries of their own.
  if (new_table) return;
  Report(FieldEntry(ChangeAction::kAdded, table.Name(), *field));
  // Old rows get no value unless a default gives one: counted once the key is made.
  if (reference_field.Required()) made_required_.push_back(name);
}

// Starts a report entry with the field's present declaration on the side that fits the action: new
// for an added field, old otherwise. The caller fills in the other side. A declaration that can't
// be read becomes an empty text.
Change CActualizadorBase::FieldEntry(ChangeAction action, const std::string& table,
                                     dao::Field& field) {
  Change entry = MakeChange(action, ChangeObject::kField, table, field.Name());
  const std::string declaration =
      ReadForReport([&] { return FieldDeclaration(field); }).value_or("");
  (action == ChangeAction::kAdded ? entry.new_declaration : entry.old_declaration) = declaration;
  return entry;
}

std::string CActualizadorBase::AboutField(const std::string& table, const std::string& name) {
  return GetMessage(95) + name + GetMessage(91) + table;
}

// Nulls are the rows minus the values: 5 rows with 3 values in the field give 2. When the counts
// can't be read the field is passed over without a warning.
void CActualizadorBase::WarnOfNullsKept(dao::Database& target, const std::string& table) {
  for (const std::string& name : made_required_) {
    const auto nulls =
        ReadForReport([&] { return target.CountRows(table) - target.CountValues(table, name); });
    if (nulls && *nulls > 0) {
      Warn(ChangeAction::kNotSet, ChangeObject::kField, table, name,
           AboutField(table, name) + GetMessage(96) + std::to_string(*nulls) + GetMessage(98),
           nulls);
    }
  }
}

// A difference in AllowZeroLength is reported and left as it is.
void CActualizadorBase::WarnOfFieldLeftDifferent(const std::string& table, dao::Field& field,
                                                 dao::Field& reference) {
  const std::string about = AboutField(table, field.Name());
  const std::string name = field.Name();
  if (field.AllowZeroLength() != reference.AllowZeroLength()) {
    Warn(ChangeAction::kNotSynchronised, ChangeObject::kField, table, name, about + GetMessage(97));
  }
}

// A format that refuses the table ends the run after a message box naming its version. After
// another error the append is tried once more, and a second failure goes to the caller.
void CActualizadorBase::AppendNewTable(dao::Database& target,
                                       const std::shared_ptr<dao::TableDef>& table) {
  try {
    target.TableDefs().Append(table);
  } catch (const Error& error) {
    if (error.number() == kErrFormatRefuses) {
      control().host().MessageBox(GetMessage(78) + target.Version() + GetMessage(79), kMbOkOnly);
      throw StopSynchronisation{};
    }
    target.TableDefs().Append(table);
  }
  // Stands after the handler so that only a table really appended is noted as a change.
  NoteChange();
}

}  // namespace dbupdate::engine
