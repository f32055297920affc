/*
 * Applies table-level changes to the SQLite file and to the catalogue's model of it, keeping the
 * two in step. Refusals come before a Catalog::Change is opened; then the file and its system
 * table are written, and Done ends the change. Append lets CheckNew bring the spec to its normal
 * form and hands the result to Create. Work that needs a rebuild is only marked in pending_, and
 * TableExtras::Save goes by the table's pending state to write the layer's own triggers now or
 * leave them to the rebuild.
 */
#include "dao/catalog/table_changes.h"

#include <algorithm>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/relation_store.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"
#include "dao/storage/system_table.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

// Takes the spec by value because CheckNew rewrites it: the caller's table keeps the form it had.
void TableChanges::Append(TableSpec spec) {
  CheckNew(spec);
  const bool hidden = (spec.attributes & dbHiddenObject) != 0;
  // Of the caller's attributes only the hidden bit survives. The system bit follows from the name,
  // so a caller can neither claim nor deny it.
  spec.attributes =
      (hidden ? dbHiddenObject : 0) | (IsSystemTableName(spec.name) ? dbSystemObject : 0);
  auto state = std::make_shared<TableState>();
  state->spec = std::move(spec);
  Catalog::Change change(catalog_);
  Create(state, hidden);
  change.KeepNames();
  change.Done();
}

void TableChanges::CheckNew(TableSpec& spec) const {
  if (spec.name.empty()) Fail(kErrInvalidName, "'' isn't a valid name.");
  if (catalog_.tables_.HasIgnoringCase(spec.name))
    Fail(kErrTableExists, "Table '" + spec.name + "' already exists.");
  if (catalog_.schema_format() < 4) {
    Fail(kErrFormatRefuses,
         "This property isn't supported for external data sources or for databases created with a "
         "previous version of the database engine.");
  }
  if (spec.fields.empty())
    Fail(kErrNoFieldDefined, "No field defined--cannot append TableDef or Index.");
  ValidateDeclaration(DeclarationOf(spec), spec.name);
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    // Each field is compared with those before it, so the message names the later one: for fields
    // a and A it is 'A'.
    for (size_t j = 0; j < i; ++j) {
      if (SameName(spec.fields[i].name, spec.fields[j].name)) {
        Fail(kErrFieldDefinedTwice,
             "Can't define field '" + spec.fields[i].name + "' more than once.");
      }
    }
  }
  int primaries = 0;
  for (auto& index : spec.indexes) {
    NormaliseIndex(index);
    if (!index.primary) continue;
    if (++primaries > 1) Fail(kErrPrimaryKeyExists, "Primary key already exists.");
    // Fields of the key become required here, before the loop below normalises them.
    for (const auto& key_field : index.fields) {
      if (FieldSpec* field = FindField(spec, key_field.name)) field->required = true;
    }
  }
  for (auto& field : spec.fields) {
    field.ordinal.reset();
    if (field.default_text) ValidateExpression(*field.default_text, true, field.name);
    if (!field.validation_rule.empty())
      ValidateExpression(field.validation_rule, false, field.name);
    // The result is not used: the call is made for its refusal of a type the model does not know,
    // before any SQL is built from the field.
    DeclaredType(field.type, field.size, false);
    NormaliseField(field);
  }
}

void TableChanges::Create(const std::shared_ptr<TableState>& state, bool hidden) {
  // UNIQUE constraints come with the table's statement.
  for (auto& index : state->spec.indexes) {
    // SQLite keeps index names unique across the whole file, not per table, so an index made by
    // its own statement needs a name that is still free there.
    if (!index.primary && !index.from_constraint)
      index.physical_name = catalog_.FreePhysicalName(index.name, state->spec.name);
  }
  // In the run's transaction a new table waits to be written until its key,
  // relations and indexes have come: then one statement makes it, as a
  // script would, instead of a rebuild for each of them.
  if (catalog_.in_transaction_) {
    catalog_.pending_.Mark(*state);
    state->unstored = true;
    // The file holds no trigger for a table not yet written, so a later Save must not look for any
    // to drop.
    state->own_triggers_dropped = true;
  } else {
    catalog_.ExecSingle(CreateTableSql(state->spec, state->spec.name, {}));
    state->spec.order = StoredOrder(catalog_.connection_, state->spec.name);
    for (const auto& index : state->spec.indexes) {
      if (!index.primary && !index.from_constraint)
        catalog_.ExecSingle(CreateIndexSql(state->spec.name, index));
    }
  }
  // The table goes in last, so the pop_back below takes out exactly this one when a later step
  // fails.
  catalog_.tables_.push_back(state);
  try {
    if (hidden) {
      SystemTable(catalog_.connection_).Set(kTableKind, state->spec.name, kHiddenSetting, "1");
      catalog_.loader_.ShowSystemTable();
    }
    // Its auto-numbering trigger would go again with the key that mostly
    // follows: the table waits for its rebuild, which writes it once.
    if (TableExtras::NeedsOwnTriggers(state->spec)) catalog_.pending_.Mark(*state);
    catalog_.extras_.Save(*state, true);
  } catch (const Error&) {
    catalog_.tables_.pop_back();
    throw;
  }
  // Reached only when nothing above threw, so a failed table leaves no name registered.
  catalog_.names_.AddTable(state->spec);
}

void TableChanges::Delete(const std::string& name) {
  auto table = catalog_.FindTable(name);
  if (!table) Fail(kErrItemNotFound, "Item not found in this collection: table '" + name + "'.");
  for (const auto& relation : catalog_.relations_) {
    // Either side of a relation counts, so a table related to itself is refused too until that
    // relation is deleted.
    if (relation->spec.table == name || relation->spec.foreign_table == name) {
      Fail(kErrIndexUsedByRelation, "Can't delete table '" + name +
                                        "': it is used in relationship '" + relation->spec.name +
                                        "'.");
    }
  }
  Catalog::Change change(catalog_);
  // An unstored table has no statement in the file yet. For a stored one, SQLite drops its indexes
  // and triggers along with it.
  if (!table->unstored) catalog_.connection_.Exec("DROP TABLE " + QuoteIdentifier(name));
  SystemTable system(catalog_.connection_);
  // Settings are filed under the table's name: left behind, they would pass to a later table of
  // the same name, which could read back hidden.
  for (const char* kind : {kFieldKind, kIndexKind, kTableKind}) system.EraseObject(kind, name);
  change.Done();
  catalog_.keys_.ForgetOrphansOf(name);
  catalog_.origins_.Dropped(name);
  table->dropped = true;
  catalog_.tables_.erase(std::find(catalog_.tables_.begin(), catalog_.tables_.end(), table));
}

void TableChanges::SetHidden(TableState& table, bool hidden) {
  Catalog::Change change(catalog_);
  SystemTable system(catalog_.connection_);
  if (hidden) {
    system.Set(kTableKind, table.spec.name, kHiddenSetting, "1");
    catalog_.loader_.ShowSystemTable();
  } else {
    system.Erase(kTableKind, table.spec.name, kHiddenSetting);
  }
  change.Done();
  // The model follows only after Done, so a failed write leaves the attributes as they were.
  table.spec.attributes =
      hidden ? table.spec.attributes | dbHiddenObject : table.spec.attributes & ~dbHiddenObject;
}

void TableChanges::SetDeclaration(TableState& table, const TableDeclaration& declaration) {
  ValidateDeclaration(declaration, table.spec.name);
  if (DeclarationOf(table.spec) == declaration) return;
  Catalog::Change change(catalog_);
  // Marked before Save, which then drops the own triggers and leaves writing them to the rebuild
  // instead of putting them on the old table.
  catalog_.pending_.Mark(table);
  Declare(table.spec, declaration);
  catalog_.extras_.Save(table);
  change.Done();
}

void TableChanges::Rename(TableState& table, const std::string& name) {
  if (name == table.spec.name) return;
  if (name.empty()) Fail(kErrInvalidName, "'' isn't a valid name.");
  for (const auto& other : catalog_.tables_) {
    // The table itself is left out of the comparison, so a change of case alone, such as p to P,
    // is allowed.
    if (other.get() != &table && SameName(other->spec.name, name)) {
      Fail(kErrTableExists, "Table '" + name + "' already exists.");
    }
  }
  // A copy, not a reference: the spec's name is overwritten below while the old one is still
  // needed to restore it and to update the other stores.
  const std::string old = table.spec.name;
  // ALTER TABLE needs a table in the file, so one still waiting is written first, under its old
  // name.
  if (table.unstored) catalog_.Flush(table);
  Catalog::Change change(catalog_);
  catalog_.connection_.Exec("ALTER TABLE " + QuoteIdentifier(old) + " RENAME TO " +
                            QuoteIdentifier(name));
  SystemTable system(catalog_.connection_);
  for (const char* kind : {kFieldKind, kIndexKind, kTableKind})
    system.RenameObject(kind, old, name);
  std::vector<std::pair<RelationSpec*, RelationSpec>> renamed;
  for (const auto& relation : catalog_.relations_) {
    // Relations are changed in copies that reach the model only after Done; a failure before that
    // leaves the old names in place.
    RelationSpec changed = relation->spec;
    if (changed.table == old) changed.table = name;
    if (changed.foreign_table == old) changed.foreign_table = name;
    if (IsStoredRelation(changed)) SaveRelationSettings(catalog_.connection_, changed);
    renamed.emplace_back(&relation->spec, std::move(changed));
  }
  table.spec.name = name;
  catalog_.tables_.Renamed(table, old);
  try {
    // The triggers are written from the spec, so its name must already be the new one. A pending
    // table gets them at its rebuild.
    if (!table.pending) catalog_.extras_.WriteOwnTriggers(table.spec);
  } catch (const Error&) {
    table.spec.name = old;
    catalog_.tables_.Renamed(table, name);
    throw;
  }
  change.Done();
  catalog_.keys_.RenameTable(old, name);
  catalog_.origins_.Renamed(old, name);
  for (auto& [spec, changed] : renamed) *spec = std::move(changed);
  catalog_.relations_.Changed();
}

}  // namespace dbupdate::dao
