/*
 * Carries out one field operation at a time on a table's model and, where possible, on the
 * database file with a single ALTER TABLE. Append, Delete and Rename make their refusals first,
 * open a Catalog::Change, try the native statement unless the table is already pending, and mark
 * the table pending if that fails or was not tried. Change and Move issue no ALTER TABLE and rely
 * on the pending mark. Where extras_.Save is called, it runs on the edited model and before Done.
 * A field's uid identifies it across renames and moves.
 */
#include "dao/catalog/field_changes.h"

#include <algorithm>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/relation_store.h"
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"
#include "dao/sql/column_rename.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

// Compares with SameName instead of ==, so a field 'a' also blocks a new 'A'. The pointer goes
// into table.fields and is good only until that vector gains or loses an element.
FieldSpec* FindFieldLike(TableSpec& table, std::string_view name) {
  for (auto& field : table.fields) {
    if (SameName(field.name, name)) return &field;
  }
  return nullptr;
}

}  // namespace

// The field is taken by value because it is normalised, given a uid and stripped of its ordinal
// here, none of which the caller's copy should see.
int64_t FieldChanges::Append(TableState& table, FieldSpec field) {
  if (field.name.empty()) Fail(kErrInvalidName, "'' isn't a valid name.");
  if (FindFieldLike(table.spec, field.name)) {
    Fail(kErrFieldDefinedTwice, "Can't define field '" + field.name + "' more than once.");
  }
  // Called for its refusal alone, as the result is dropped: a type it does not know throws before
  // anything is changed.
  DeclaredType(field.type, field.size, false);
  if (field.default_text) ValidateExpression(*field.default_text, true, field.name);
  if (!field.validation_rule.empty()) ValidateExpression(field.validation_rule, false, field.name);
  NormaliseField(field);
  field.uid = catalog_.next_uid_++;
  const size_t count = table.spec.fields.size();
  // An ordinal counts only when it names an existing place; otherwise the field goes to the end.
  // With three fields, ordinal 1 gives position 1, while 3, -1 or no ordinal gives 3.
  const size_t position =
      field.ordinal && *field.ordinal >= 0 && static_cast<size_t>(*field.ordinal) < count
          ? static_cast<size_t>(*field.ordinal)
          : count;
  // The request is used up here: from now on the place in the vector is the field's order.
  field.ordinal.reset();
  const bool numbered = (field.attributes & dbAutoIncrField) != 0;
  Catalog::Change change(catalog_);
  bool native = false;
  // ADD COLUMN can only put a column last, so a place in the middle needs the rebuild, as does an
  // auto-increment field. A pending table is not altered in place either, since its model is
  // already ahead of the file.
  if (!table.pending && position == count && !numbered) {
    native = catalog_.TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " ADD COLUMN " +
                                ColumnSql(WrittenField(table.spec, field), false, false, ""));
    // SQLite adds no NOT NULL column without a default to a table with rows.
    if (!native && field.required && !field.default_text) {
      // Set before the second try because the column's SQL is written from this field, and the
      // flag is what differs from the first try. If that try fails too, the flag is cleared again
      // and the rebuild takes over.
      field.nulls_kept = true;
      native =
          catalog_.TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " ADD COLUMN " +
                             ColumnSql(WrittenField(table.spec, field), false, false, ""));
      field.nulls_kept = native;
    }
  }
  // Read before Mark can set it, so that a failed save clears only a pending mark made by this
  // call and not one left by earlier changes.
  const bool was_pending = table.pending;
  if (!native) catalog_.pending_.Mark(table);
  table.spec.fields.insert(table.spec.fields.begin() + static_cast<std::ptrdiff_t>(position),
                           field);
  // A numbered field never takes the native path, so the table is pending by now. Its fill is kept
  // under the uid, which a later rename or move leaves valid.
  if (numbered) {
    table.fills[field.uid] = NumberingFill(table.stored_without_rowid);
  }
  try {
    catalog_.extras_.Save(table);
  } catch (const Error&) {
    // The model is put back by hand, at the same position the field was inserted at, before the
    // error goes on to the caller.
    table.spec.fields.erase(table.spec.fields.begin() + static_cast<std::ptrdiff_t>(position));
    table.fills.erase(field.uid);
    if (!was_pending) table.pending = false;
    throw;
  }
  change.Done();
  return field.uid;
}

// Refuses a field that an index or either side of a relation still names, since both refer to
// fields by name and would be left pointing at nothing. Those checks come before the
// Catalog::Change, so a refusal has touched neither model nor file.
void FieldChanges::Delete(TableState& table, const std::string& name) {
  FieldSpec* field = FindField(table.spec, name);
  if (!field) Fail(kErrItemNotFound, "Item not found in this collection: field '" + name + "'.");
  for (const auto& index : table.spec.indexes) {
    if (IndexUses(index, name)) {
      Fail(kErrFieldInIndex,
           "Can't delete a field that is part of an index or is needed by the system: '" + name +
               "' is in index '" + index.name + "'.");
    }
  }
  for (const auto& relation : catalog_.relations_) {
    for (const auto& pair : relation->spec.fields) {
      if ((relation->spec.table == table.spec.name && pair.name == name) ||
          (relation->spec.foreign_table == table.spec.name && pair.foreign_name == name)) {
        Fail(kErrFieldInIndex,
             "Can't delete a field that is part of an index or is needed by the system: '" + name +
                 "' is in relationship '" + relation->spec.name + "'.");
      }
    }
  }
  // Copied out of the field because it is needed to find the element again and, after the erase
  // has destroyed that element, to drop its fill.
  const int64_t uid = field->uid;
  Catalog::Change change(catalog_);
  bool native = false;
  if (!table.pending) {
    // SQLite drops no column that a trigger names; ours come back after.
    catalog_.extras_.DropOwnTriggers(table.spec.name);
    native = catalog_.TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) +
                                " DROP COLUMN " + QuoteIdentifier(name));
  }
  if (!native) catalog_.pending_.Mark(table);
  auto it = std::find_if(table.spec.fields.begin(), table.spec.fields.end(),
                         [&](const FieldSpec& f) { return f.uid == uid; });
  table.spec.fields.erase(it);
  table.fills.erase(uid);
  catalog_.extras_.Save(table);
  change.Done();
}

// An unknown uid or an unchanged name returns quietly. Otherwise the new name is carried into
// whatever refers to the field by name: rules, checks, generated columns, indexes and relations.
void FieldChanges::Rename(TableState& table, int64_t uid, const std::string& name) {
  FieldSpec* field = nullptr;
  for (auto& f : table.spec.fields) {
    if (f.uid == uid) field = &f;
  }
  if (!field || field->name == name) return;
  if (name.empty()) Fail(kErrInvalidName, "'' isn't a valid name.");
  // A match with the same uid is the field itself, so a change of case alone, such as 'a' to 'A',
  // is allowed.
  if (FieldSpec* other = FindFieldLike(table.spec, name); other && other->uid != uid) {
    Fail(kErrFieldDefinedTwice, "Can't define field '" + name + "' more than once.");
  }
  // A copy, because field->name is overwritten below while the index and relation loops still
  // compare against the old name.
  const std::string old = field->name;
  Catalog::Change change(catalog_);
  bool native = false;
  if (!table.pending) {
    native =
        catalog_.TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " RENAME COLUMN " +
                           QuoteIdentifier(old) + " TO " + QuoteIdentifier(name));
  }
  if (!native) {
    catalog_.pending_.Mark(table);
    // SQLite renames the column in the texts it keeps; the pending ones are ours to rename.
    for (auto& f : table.spec.fields) {
      if (!f.validation_rule.empty()) {
        f.validation_rule = RenameColumnReferences(f.validation_rule, old, name);
      }
    }
    for (auto& text : table.spec.table_checks) text = RenameColumnReferences(text, old, name, true);
    for (auto& generated : table.spec.generated_columns) {
      generated.definition = RenameColumnReferences(generated.definition, old, name, true);
      if (generated.after == old) generated.after = name;
    }
  }
  field->name = name;
  for (auto& index : table.spec.indexes) {
    for (auto& f : index.fields) {
      // For an expression, f.name holds SQL text, in which references are rewritten only when
      // SQLite has not done the rename. A plain index field holds just the column name and is
      // updated on both paths.
      if (f.expression && !native) f.name = RenameColumnReferences(f.name, old, name);
      if (!f.expression && f.name == old) f.name = name;
    }
    if (!index.where.empty() && !native) {
      index.where = RenameColumnReferences(index.where, old, name);
    }
  }
  for (const auto& relation : catalog_.relations_) {
    for (auto& pair : relation->spec.fields) {
      // Two separate tests, not an else, because a table related to itself can have the field on
      // both sides of one pair.
      if (relation->spec.table == table.spec.name && pair.name == old) pair.name = name;
      if (relation->spec.foreign_table == table.spec.name && pair.foreign_name == old) {
        pair.foreign_name = name;
      }
    }
    if (IsStoredRelation(relation->spec))
      SaveRelationSettings(catalog_.connection_, relation->spec);
  }
  if (native) catalog_.loader_.RefreshFromFile(table);
  catalog_.extras_.Save(table);
  change.Done();
  // Told last, after Done, so a rename that threw on the way is not recorded. A pending rename is
  // not reported here at all.
  if (native) catalog_.origins_.RenamedColumn(table.spec.name, old, name);
}

// Finds the field by changed.uid and copies six properties from it. A difference in anything else,
// such as name or type, is ignored, and if the six are equal the call returns without opening a
// change.
void FieldChanges::Change(TableState& table, const FieldSpec& changed) {
  FieldSpec* field = nullptr;
  for (auto& f : table.spec.fields) {
    if (f.uid == changed.uid) field = &f;
  }
  if (!field)
    Fail(kErrItemNotFound, "Item not found in this collection: field '" + changed.name + "'.");
  if (changed.default_text) ValidateExpression(*changed.default_text, true, field->name);
  if (!changed.validation_rule.empty()) {
    ValidateExpression(changed.validation_rule, false, field->name);
  }
  const IndexSpec* key = PrimaryIndex(table.spec);
  if (!changed.required && field->required && key && IndexUses(*key, field->name)) {
    Fail(kErrPropertyNotSettable,
         "Required can't be cleared on field '" + field->name + "': it is in the primary key.");
  }
  // Rows that hold no value keep their nulls, as the desktop engine keeps
  // them until they are edited: the field guards against new ones.
  const bool keeps_nulls = changed.required && !field->required &&
                           catalog_.Any("SELECT 1 FROM " + catalog_.RowSource(table) + " WHERE " +
                                        QuoteIdentifier(field->name) + " IS NULL LIMIT 1");
  if (changed.required == field->required && changed.default_text == field->default_text &&
      changed.validation_rule == field->validation_rule &&
      changed.validation_text == field->validation_text &&
      changed.allow_zero_length == field->allow_zero_length && changed.collate == field->collate) {
    return;
  }
  Catalog::Change change(catalog_);
  // Nulls kept or let back in: the stored column takes nulls either way.
  const bool required_stays_stored =
      changed.required != field->required && (keeps_nulls || field->nulls_kept);
  // A new validation text alone is just saved, unless the field already has a validation rule;
  // then any change to the field marks the table for rebuild.
  const bool constraint_change = (changed.required != field->required && !required_stays_stored) ||
                                 changed.default_text != field->default_text ||
                                 changed.validation_rule != field->validation_rule ||
                                 changed.allow_zero_length != field->allow_zero_length ||
                                 !field->validation_rule.empty() ||
                                 changed.collate != field->collate;
  if (constraint_change) catalog_.pending_.Mark(table);
  // Uses the old nulls_kept, so it must follow the test above. A field that stays required keeps
  // the flag, and one made optional loses it.
  field->nulls_kept = keeps_nulls || (changed.required && field->nulls_kept);
  field->required = changed.required;
  field->default_text = changed.default_text;
  field->validation_rule = changed.validation_rule;
  field->validation_text = changed.validation_text;
  field->allow_zero_length = changed.allow_zero_length;
  field->collate = changed.collate;
  catalog_.extras_.Save(table);
  change.Done();
}

void FieldChanges::Move(TableState& table, int64_t uid, int16_t position) {
  auto& fields = table.spec.fields;
  auto it =
      std::find_if(fields.begin(), fields.end(), [&](const FieldSpec& f) { return f.uid == uid; });
  if (it == fields.end()) return;
  const auto from = static_cast<size_t>(it - fields.begin());
  // Out-of-range positions are clamped: with three fields, -4 becomes 0 and 9 becomes 2. The size
  // is at least 1 here because the field was found, so the subtraction cannot wrap.
  const size_t to =
      std::min(static_cast<size_t>(std::max<int16_t>(position, 0)), fields.size() - 1);
  if (from == to) return;
  catalog_.pending_.Mark(table);
  FieldSpec moved = std::move(*it);
  fields.erase(it);
  // The target counts places after the removal, so it is the final index. Moving b to 1 in id, a,
  // b leaves id, a, and inserting at 1 gives id, b, a.
  fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

}  // namespace dbupdate::dao
