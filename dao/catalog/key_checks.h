// The foreign-key checks around a table's rebuild: which tables a rebuild
// must check and which checks wait for another table's rebuild, the
// violations SQLite finds, and the deletion of rows that break a key, noted
// in the catalogue's cache of orphan-free pairings. Holds only the
// relations' lookup by table, read again once they change; what SQLite
// cannot check counts nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dao/catalog/foreign_key_cache.h"
#include "dao/model/table_spec.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class KeyChecks {
 public:
  explicit KeyChecks(Catalog& catalog) : catalog_(catalog) {}
  KeyChecks(const KeyChecks&) = delete;
  KeyChecks& operator=(const KeyChecks&) = delete;

  // The relations that are the table's own foreign keys in the file, in
  // the catalogue's order.
  std::vector<const RelationSpec*> KeysOf(const std::string& table) const;
  // The table's own foreign keys are known to hold for its rows.
  bool KeysKnownMet(const std::string& table) const;
  // keys_met: the table's own foreign keys are known to hold for its rows;
  // waiting gets the checks that wait for another table's rebuild.
  std::vector<std::string> CheckedAfterRebuild(const TableState& table, bool keys_met,
                                               std::vector<std::string>& waiting) const;
  // By (table, table referred to): how many rows break a key.
  Violations CountViolations(const std::vector<std::string>& tables) const;
  // See Catalog::DeleteOrphans.
  int64_t DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                        const std::vector<RelationFieldSpec>& pairs, const std::string& reason);

 private:
  struct ByTable {
    std::vector<const RelationSpec*> keys;         // the table's own foreign keys
    std::vector<const RelationSpec*> referred_to;  // the keys of other tables to it
  };
  const ByTable& Lookup(const std::string& table) const;
  bool Settled(const std::string& table, const std::string& rebuilt) const;
  // Whether the rebuild may leave the values the relation refers to as they were.
  static bool ValuesKept(const TableState& table, const RelationSpec& relation);

  Catalog& catalog_;
  mutable std::unordered_map<std::string, ByTable> by_table_;
  // The relations' version by_table_ was built at; none before the first.
  mutable std::optional<uint64_t> by_table_version_;
};

}  // namespace dbupdate::dao
