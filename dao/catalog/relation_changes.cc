/*
 * Adds relations to the catalogue and deletes them, keeping three things in step: the list of
 * relations, the index each enforced relation has in its foreign table, and the relation's saved
 * settings. A new relation passes its checks before the list or a table is touched; then it is
 * either only recorded or also enforced. An enforced one marks the foreign table as waiting, so
 * the key reaches the file with that table's rebuild, and deletion marks it again to take the key
 * out. Outside a transaction, deletion does not leave that rebuild for later.
 */
#include "dao/catalog/relation_changes.h"

#include <algorithm>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/relation_store.h"
#include "dao/model/objects.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

// The order matters: Checked finds both tables and pairs the fields, which the later steps take
// for granted. The index check reads only the model, so it comes before the search through the
// rows. A relation that is not enforced skips both.
void RelationChanges::Append(RelationSpec relation) {
  const Sides sides = Checked(relation);
  relation.uid = catalog_.next_uid_++;
  if (IsStoredRelation(relation)) return AppendNotEnforced(std::move(relation));
  CheckKeyIndexes(relation, sides);
  CheckNoOrphans(relation, sides);
  AppendEnforced(std::move(relation), sides);
}

// Fills referenced and own in step, so entry i of one pairs with entry i of the other. The name
// must be new without regard to case: with "Orders" present, "orders" is refused.
RelationChanges::Sides RelationChanges::Checked(const RelationSpec& relation) const {
  if (relation.name.empty()) Fail(kErrInvalidName, "'' isn't a valid name.");
  if (catalog_.relations_.HasIgnoringCase(relation.name))
    Fail(kErrObjectExists, "Object '" + relation.name + "' already exists.");
  Sides sides{
      catalog_.FindTable(relation.table), catalog_.FindTable(relation.foreign_table), {}, {}};
  if (!sides.primary)
    Fail(kErrObjectNotFound,
         "The database engine could not find the object '" + relation.table + "'.");
  if (!sides.foreign)
    Fail(kErrObjectNotFound,
         "The database engine could not find the object '" + relation.foreign_table + "'.");
  if (relation.fields.empty())
    Fail(kErrRelationWithoutFields, "Can't append a relation with no fields defined.");
  for (const auto& pair : relation.fields) {
    const FieldSpec* p = FindField(sides.primary->spec, pair.name);
    const FieldSpec* f = FindField(sides.foreign->spec, pair.foreign_name);
    if (!p || !f) {
      Fail(kErrItemNotFound, "Item not found in this collection: field '" +
                                 (p ? pair.foreign_name : pair.name) + "' of relation '" +
                                 relation.name + "'.");
    }
    // Only the types must agree; two text fields of different sizes may be paired.
    if (p->type != f->type) {
      Fail(kErrRelationFieldsMismatch,
           "Relationship must be on the same number of fields with the same data types.");
    }
    sides.referenced.push_back({pair.name, false, "", false});
    sides.own.push_back({pair.foreign_name, false, "", false});
  }
  return sides;
}

// Not enforced: no key, no index, no rule for the records to meet.
void RelationChanges::AppendNotEnforced(RelationSpec relation) {
  Catalog::Change change(catalog_);
  // Saved before the relation joins the list, so a save that fails leaves the list as it was.
  SaveRelationSettings(catalog_.connection_, relation);
  catalog_.loader_.ShowSystemTable();
  catalog_.relations_.push_back(
      std::make_shared<RelationState>(RelationState{std::move(relation)}));
  change.Done();
}

void RelationChanges::CheckKeyIndexes(const RelationSpec& relation, const Sides& sides) const {
  // The relation's name also becomes the name of its index in the foreign table, so neither table
  // may already have an index called that.
  for (const auto* table : {sides.primary.get(), sides.foreign.get()}) {
    for (const auto& index : table->spec.indexes) {
      if (SameName(index.name, relation.name)) {
        Fail(kErrIndexNameTaken,
             "Index '" + relation.name + "' already exists in table '" + table->spec.name + "'.");
      }
    }
  }
  bool unique_found = false;
  for (const auto& index : sides.primary->spec.indexes) {
    // The index must cover the referenced fields and no others: one on (a, b) does not make a
    // alone unique, so it cannot serve a relation on a. One that ignores nulls does not count
    // either.
    unique_found = unique_found || (index.unique && !index.ignore_nulls &&
                                    NameSet(index.fields) == NameSet(sides.referenced));
  }
  if (!unique_found) {
    Fail(kErrNoUniqueIndex,
         "No unique index found for the referenced field of the primary table '" + relation.table +
             "'.");
  }
}

void RelationChanges::CheckNoOrphans(const RelationSpec& relation, const Sides& sides) {
  std::string match;
  for (const auto& pair : relation.fields) {
    if (!match.empty()) match += " AND ";
    match += "p." + QuoteIdentifier(pair.name) + " = f." + QuoteIdentifier(pair.foreign_name);
  }
  // Rows just cleared of their orphans, or none at all in a table not yet
  // written, need no search.
  if (!sides.foreign->unstored &&
      !catalog_.keys_.KnownWithoutOrphans(relation.foreign_table, relation.table,
                                          relation.fields) &&
      catalog_.Any("SELECT 1 FROM " + catalog_.RowSource(*sides.foreign) + " AS f WHERE " +
                   NullTest(sides.own, " IS NOT NULL", " AND ").insert(0, "") +
                   " AND NOT EXISTS (SELECT 1 FROM " + catalog_.RowSource(*sides.primary) +
                   " AS p WHERE " + match + ") LIMIT 1")) {
    Fail(kErrRecordsBreakRule,
         "You can't add or change a record because a related record is required in table '" +
             relation.table + "': records of '" + relation.foreign_table + "' break relation '" +
             relation.name + "'.");
  }
}

void RelationChanges::AppendEnforced(RelationSpec relation, const Sides& sides) {
  TableState& foreign = *sides.foreign;
  IndexSpec index;
  index.uid = catalog_.next_uid_++;
  index.name = relation.name;
  index.foreign = true;
  index.unique = (relation.attributes & dbRelationUnique) != 0;
  index.fields = sides.own;
  // The index is shown as a file of another writer shows it, with nothing
  // in the file: the application's own indexes are all the file gets. Only
  // a one-to-one relation needs its unique index, which says it is one.
  index.virtual_only = !index.unique;
  Catalog::Change change(catalog_);
  // Only an index that will exist in the file needs a name there; a virtual one keeps none.
  if (index.unique) index.physical_name = catalog_.FreePhysicalName(index.name, foreign.spec.name);
  // SQLite cannot add a foreign key to the columns of an existing table, so the key has to wait
  // for the table to be rebuilt.
  catalog_.pending_.Mark(foreign);
  foreign.spec.indexes.push_back(index);
  auto state = std::make_shared<RelationState>();
  // The relation is moved from here on; later steps must read state->spec.
  state->spec = std::move(relation);
  catalog_.relations_.push_back(state);
  // Save takes the table with the new index in it, so both additions come first. Each was put at
  // the end of its list, so on failure taking off the last entries removes exactly these two.
  try {
    catalog_.extras_.Save(foreign);
    if (SaveRelationSettings(catalog_.connection_, state->spec)) catalog_.loader_.ShowSystemTable();
  } catch (const Error&) {
    catalog_.relations_.pop_back();
    foreign.spec.indexes.pop_back();
    throw;
  }
  // Entered only after both saves succeeded, so the failure path above has no name to take back.
  catalog_.names_.AddIndex(index);
  change.KeepNames();
  change.Done();
  // The rebuild need not search again for what was just searched.
  catalog_.keys_.NoteNoOrphans(state->spec.foreign_table, state->spec.table, state->spec.fields);
}

void RelationChanges::Delete(const std::string& name) {
  auto relation = catalog_.FindRelation(name);
  if (!relation)
    Fail(kErrItemNotFound, "Item not found in this collection: relation '" + name + "'.");
  auto foreign = catalog_.FindTable(relation->spec.foreign_table);
  Catalog::Change change(catalog_);
  EraseRelationSettings(catalog_.connection_, name);
  // With the foreign table gone, or for a relation that was never enforced, there is no key to
  // take out: only the settings and the list entry go.
  if (foreign && !IsStoredRelation(relation->spec)) {
    catalog_.pending_.Mark(*foreign);
    auto& indexes = foreign->spec.indexes;
    // An ordinary index that happens to share the name stays, as only foreign ones are matched.
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                                 [&](const IndexSpec& i) { return i.foreign && i.name == name; }),
                  indexes.end());
    catalog_.extras_.Save(*foreign);
  }
  change.Done();
  // The state can outlive its place in the list through other shared pointers; the flag tells
  // their holders that the relation is gone.
  relation->dropped = true;
  auto& relations = catalog_.relations_;
  relations.erase(std::find(relations.begin(), relations.end(), relation));
  // Outside the run's transaction SQLite enforces the stored keys on every
  // statement (and acts on their cascades): the deleted one goes now.
  if (foreign && !catalog_.in_transaction_) catalog_.Flush(*foreign);
}

}  // namespace dbupdate::dao
