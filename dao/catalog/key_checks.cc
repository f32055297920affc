#include "dao/catalog/key_checks.h"

#include <algorithm>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/relation_store.h"
#include "dao/records/bulk_delete.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

const KeyChecks::ByTable& KeyChecks::Lookup(const std::string& table) const {
  const auto& relations = catalog_.relations_;
  if (by_table_version_ != relations.version()) {
    by_table_.clear();
    for (const auto& relation : relations) {
      const RelationSpec& r = relation->spec;
      if (IsStoredRelation(r)) continue;
      by_table_[r.foreign_table].keys.push_back(&r);
      if (r.foreign_table != r.table) by_table_[r.table].referred_to.push_back(&r);
    }
    by_table_version_ = relations.version();
  }
  static const ByTable kNone;
  auto found = by_table_.find(table);
  return found == by_table_.end() ? kNone : found->second;
}

std::vector<const RelationSpec*> KeyChecks::KeysOf(const std::string& table) const {
  return Lookup(table).keys;
}

// A table stands as the model shows it when it waits for no rebuild; the
// one being rebuilt already does.
bool KeyChecks::Settled(const std::string& table, const std::string& rebuilt) const {
  if (table == rebuilt) return true;
  auto state = catalog_.FindTable(table);
  return !state || !state->pending;
}

bool KeyChecks::ValuesKept(const TableState& table, const RelationSpec& relation) {
  bool values_kept = true;
  for (const auto& pair : relation.fields) {
    auto field = std::find_if(table.spec.fields.begin(), table.spec.fields.end(),
                              [&](const FieldSpec& f) { return f.name == pair.name; });
    auto fill = field == table.spec.fields.end() ? table.fills.end() : table.fills.find(field->uid);
    auto own = field == table.spec.fields.end() ? table.own_columns.end()
                                                : table.own_columns.find(field->uid);
    values_kept = values_kept && fill != table.fills.end() && own != table.own_columns.end() &&
                  own->second == fill->second;
  }
  return values_kept;
}

// After a rebuild: the table's own keys unless its rows are known to meet
// them, the tables that refer to it when the values they refer to may have
// changed, and the checks that waited for this rebuild. A table is checked
// once it and every table it refers to stand as the model shows them (a
// stored form still waiting for its rebuild may hold a deleted relation or
// lack a new key); until then its check waits.
std::vector<std::string> KeyChecks::CheckedAfterRebuild(const TableState& table, bool keys_met,
                                                        std::vector<std::string>& waiting) const {
  const std::string& name = table.spec.name;
  std::vector<std::string> candidates;
  for (const auto& [waiting_table, broken_before] : catalog_.keys_.unchecked())
    candidates.push_back(waiting_table);
  if (!keys_met) candidates.push_back(name);
  for (const RelationSpec* r : Lookup(name).referred_to) {
    if (!ValuesKept(table, *r)) candidates.push_back(r->foreign_table);
  }
  std::vector<std::string> checked;
  for (const auto& candidate : candidates) {
    if (!catalog_.FindTable(candidate) ||
        std::find(checked.begin(), checked.end(), candidate) != checked.end()) {
      continue;
    }
    bool ready = Settled(candidate, name);
    for (const RelationSpec* key : KeysOf(candidate)) ready = ready && Settled(key->table, name);
    (ready ? checked : waiting).push_back(candidate);
  }
  return checked;
}

// A stored form SQLite cannot check (a key that only a rebuild makes, a
// deleted relation) counts nothing: it excuses no violation found later.
Violations KeyChecks::CountViolations(const std::vector<std::string>& tables) const {
  Violations found;
  for (const auto& name : tables) {
    try {
      auto stmt =
          catalog_.connection_.Prepare("PRAGMA foreign_key_check(" + QuoteIdentifier(name) + ")");
      while (stmt.Step()) ++found[{stmt.Text(0), stmt.Text(2)}];
    } catch (const Error&) {
      std::erase_if(found, [&](const auto& entry) { return entry.first.first == name; });
    }
  }
  return found;
}

bool KeyChecks::KeysKnownMet(const std::string& table) const {
  for (const RelationSpec* key : KeysOf(table)) {
    if (!catalog_.keys_.KnownWithoutOrphans(table, key->table, key->fields)) return false;
  }
  return true;
}

// A foreign table waiting for its rebuild (a new key, a conversion) keeps
// waiting when its relation fields are stored columns as they are: the
// orphans go from the stored rows and the rebuild copies the rest once. The
// primary table first stands as the model shows it, since its values and
// collation decide what matches.
int64_t KeyChecks::DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                                 const std::vector<RelationFieldSpec>& pairs,
                                 const std::string& reason) {
  std::vector<std::string> foreign_fields;
  for (const auto& pair : pairs) foreign_fields.push_back(pair.foreign_name);
  std::optional<std::vector<std::string>> columns = foreign_fields;
  if (auto foreign = catalog_.FindTable(foreign_table)) {
    if (foreign_table != primary_table)
      columns = catalog_.pending_.StoredColumns(*foreign, foreign_fields);
    if (!columns || foreign_table == primary_table) {
      catalog_.Flush(*foreign);
      columns = foreign_fields;
    }
  }
  if (auto primary = catalog_.FindTable(primary_table)) catalog_.Flush(*primary);
  std::vector<FieldPair> field_pairs;
  for (size_t i = 0; i < pairs.size(); ++i) field_pairs.push_back({pairs[i].name, (*columns)[i]});
  ForeignKeyCache& cache = catalog_.keys_;
  const RowsMark before = cache.MarkRows(foreign_table, primary_table);
  const auto state = catalog_.FindTable(foreign_table);
  const RowOrigin* origin = state ? catalog_.origins_.Find(*state) : nullptr;
  const int64_t deleted = DeleteOrphanRows(catalog_.connection_, foreign_table, primary_table,
                                           field_pairs, {catalog_.quarantine_, reason, origin});
  // Rows written by anything but the deletion (a trigger, another table
  // being the same one) leave the result unknown.
  RowsMark expected = before;
  expected.foreign_writes += deleted;
  if (foreign_table == primary_table) expected.primary_writes += deleted;
  if (cache.MarkRows(foreign_table, primary_table) == expected) {
    cache.NoteNoOrphans(foreign_table, primary_table, pairs);
  }
  return deleted;
}

}  // namespace dbupdate::dao
