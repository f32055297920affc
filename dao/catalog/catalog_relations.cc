// Catalog's changes to the relations between tables: appended, deleted.
#include <algorithm>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/relation_store.h"
#include "dao/model/objects.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

// Checks the whole request before the lists or the file change, then splits: a relation that is
// not enforced is only written down in the system table, an enforced one becomes an index and a
// key of the foreign table, written by that table's rebuild.
void Catalog::AppendRelation(RelationSpec relation) {
  if (relation.name.empty()) Fail(3125, "'' isn't a valid name.");
  for (const auto& other : relations_) {
    if (SameName(other->spec.name, relation.name)) {
      Fail(3012, "Object '" + relation.name + "' already exists.");
    }
  }
  auto primary = FindTable(relation.table);
  auto foreign = FindTable(relation.foreign_table);
  if (!primary)
    Fail(3011, "The database engine could not find the object '" + relation.table + "'.");
  if (!foreign)
    Fail(3011, "The database engine could not find the object '" + relation.foreign_table + "'.");
  if (relation.fields.empty()) Fail(3366, "Can't append a relation with no fields defined.");
  std::vector<IndexFieldSpec> referenced;
  std::vector<IndexFieldSpec> own;
  for (const auto& pair : relation.fields) {
    const FieldSpec* p = FindField(primary->spec, pair.name);
    const FieldSpec* f = FindField(foreign->spec, pair.foreign_name);
    if (!p || !f) {
      Fail(3265, "Item not found in this collection: field '" +
                     (p ? pair.foreign_name : pair.name) + "' of relation '" + relation.name +
                     "'.");
    }
    if (p->type != f->type) {
      Fail(3368, "Relationship must be on the same number of fields with the same data types.");
    }
    referenced.push_back({pair.name, false, "", false});
    own.push_back({pair.foreign_name, false, "", false});
  }
  relation.uid = next_uid_++;
  if (IsStoredRelation(relation)) {
    // Not enforced: no key, no index, no rule for the records to meet.
    Change change(*this);
    SaveRelationSettings(connection_, relation);
    ShowSystemTable();
    // Listed only after the settings are saved, so a failed save leaves the list as it was.
    relations_.push_back(std::make_shared<RelationState>(RelationState{std::move(relation)}));
    change.Done();
    return;
  }
  for (const auto* table : {primary.get(), foreign.get()}) {
    // The relation's index will bear the relation's name, so an index called that in either table
    // is in the way.
    for (const auto& index : table->spec.indexes) {
      if (SameName(index.name, relation.name)) {
        Fail(3284,
             "Index '" + relation.name + "' already exists in table '" + table->spec.name + "'.");
      }
    }
  }
  bool unique_found = false;
  for (const auto& index : primary->spec.indexes) {
    // Field order does not matter, but the sets must be equal: a relation on a and b is met by a
    // unique index on (b, a), not by one on (a) or on (a, b, c).
    unique_found = unique_found || (index.unique && !index.ignore_nulls &&
                                    NameSet(index.fields) == NameSet(referenced));
  }
  if (!unique_found) {
    Fail(3609, "No unique index found for the referenced field of the primary table '" +
                   relation.table + "'.");
  }
  // Pairs the fields for the orphan search, p being the primary side: id and pid give p."id" =
  // f."pid". Rows of f with a null in one of these fields are not searched, as a foreign key does
  // not bind them.
  std::string match;
  for (const auto& pair : relation.fields) {
    if (!match.empty()) match += " AND ";
    match += "p." + QuoteIdentifier(pair.name) + " = f." + QuoteIdentifier(pair.foreign_name);
  }
  // Rows just cleared of their orphans need no second search.
  if (!keys_.KnownWithoutOrphans(relation.foreign_table, relation.table, relation.fields) &&
      Any("SELECT 1 FROM " + RowSource(*foreign) + " AS f WHERE " +
          NullTest(own, " IS NOT NULL", " AND ").insert(0, "") + " AND NOT EXISTS (SELECT 1 FROM " +
          RowSource(*primary) + " AS p WHERE " + match + ") LIMIT 1")) {
    Fail(3201, "You can't add or change a record because a related record is required in table '" +
                   relation.table + "': records of '" + relation.foreign_table +
                   "' break relation '" + relation.name + "'.");
  }
  IndexSpec index;
  index.uid = next_uid_++;
  index.name = relation.name;
  index.foreign = true;
  index.unique = (relation.attributes & dbRelationUnique) != 0;
  index.fields = own;
  Change change(*this);
  // Asked before the index joins the model, or the search would find the index itself and call its
  // name taken.
  index.physical_name = FreePhysicalName(index.name, foreign->spec.name);
  MarkPending(*foreign);
  foreign->spec.indexes.push_back(index);
  auto state = std::make_shared<RelationState>();
  state->spec = std::move(relation);
  relations_.push_back(state);
  try {
    SaveExtras(*foreign);
    if (SaveRelationSettings(connection_, state->spec)) ShowSystemTable();
  } catch (const Error&) {
    // Takes back both additions, so that the next KeysOf does not report a relation that was
    // refused.
    relations_.pop_back();
    foreign->spec.indexes.pop_back();
    throw;
  }
  change.Done();
  // The rebuild need not search again for what was just searched.
  keys_.NoteNoOrphans(state->spec.foreign_table, state->spec.table, state->spec.fields);
}

void Catalog::DeleteRelation(const std::string& name) {
  auto relation = FindRelation(name);
  if (!relation) Fail(3265, "Item not found in this collection: relation '" + name + "'.");
  auto foreign = FindTable(relation->spec.foreign_table);
  Change change(*this);
  EraseRelationSettings(connection_, name);
  if (foreign && !IsStoredRelation(relation->spec)) {
    // The key is part of the table's stored statement, so it goes only when the table is rebuilt.
    MarkPending(*foreign);
    auto& indexes = foreign->spec.indexes;
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                                 [&](const IndexSpec& i) { return i.foreign && i.name == name; }),
                  indexes.end());
    SaveExtras(*foreign);
  }
  change.Done();
  // The local pointer keeps the state alive through the erase, and the relation must be out of the
  // list before Flush, whose rebuild writes the keys KeysOf still finds there.
  relation->dropped = true;
  relations_.erase(std::find(relations_.begin(), relations_.end(), relation));
  // Outside the run's transaction SQLite enforces the stored keys on every
  // statement (and acts on their cascades): the deleted one goes now.
  if (foreign && !in_transaction_) Flush(*foreign);
}

}  // namespace dbupdate::dao
