// The foreign-key checks around a table's rebuild: which tables a rebuild
// must check and which checks wait for another table's rebuild, the
// violations SQLite finds, and the deletion of rows that break a key, noted
// in the catalogue's cache of orphan-free pairings. Holds no state of its
// own; what SQLite cannot check counts nothing.
#pragma once

#include <cstdint>
#include <string>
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

  // The relations that are the table's own foreign keys in the file.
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
  bool Settled(const std::string& table, const std::string& rebuilt) const;
  // Whether the rebuild may leave the values the relation refers to as they were.
  static bool ValuesKept(const TableState& table, const RelationSpec& relation);

  Catalog& catalog_;
};

}  // namespace dbupdate::dao
