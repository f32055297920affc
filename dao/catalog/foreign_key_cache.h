// What a catalogue knows of its foreign keys between checks: the pairings
// of a foreign and a primary table found without orphans (by a relation's
// search or the deletion of its orphans), each with a mark of the rows it
// was found over, and the tables whose check after a rebuild waits for
// another table's rebuild. Only a pairing whose rows are unchanged is
// trusted; owns nothing in the file and never fails but by its connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dao/model/table_spec.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// Rows of (foreign table, primary table) that break a key, counted.
using Violations = std::map<std::pair<std::string, std::string>, int64_t>;

// The rows of two tables as the model shows them, and what has written
// them: equal marks mean the same rows.
struct RowsMark {
  std::string foreign_source;
  std::string primary_source;
  int64_t foreign_writes = 0;
  int64_t primary_writes = 0;
  int64_t unnamed_writes = 0;
  int64_t data_version = 0;
  bool operator==(const RowsMark&) const = default;
};

class ForeignKeyCache {
 public:
  // row_source gives a table's rows as the model shows them (a FROM
  // clause), empty for a table the model does not hold.
  using RowSource = std::function<std::string(const std::string& table)>;
  ForeignKeyCache(Connection& connection, RowSource row_source);

  RowsMark MarkRows(const std::string& foreign_table, const std::string& primary_table) const;

  // The pairing holds no orphan over the rows as they are now.
  void NoteNoOrphans(const std::string& foreign_table, const std::string& primary_table,
                     const std::vector<RelationFieldSpec>& pairs);
  // True when the pairing was noted and its rows are still those it was noted over.
  bool KnownWithoutOrphans(const std::string& foreign_table, const std::string& primary_table,
                           const std::vector<RelationFieldSpec>& pairs) const;
  // Every pairing with the table on either side (names as SQLite compares them).
  void ForgetOrphansOf(const std::string& table);
  // Rows came back as they were: nothing noted of them holds.
  void ForgetOrphans();

  // Tables whose check waits, with what they broke before the first rebuild they wait after.
  const std::map<std::string, Violations>& unchecked() const { return unchecked_; }
  void SetUnchecked(std::map<std::string, Violations> unchecked);
  // The table is known under a new name: what is noted of its rows goes,
  // a check it waits for follows it.
  void RenameTable(const std::string& old_name, const std::string& new_name);
  void Clear();

 private:
  struct NoOrphans {
    std::string foreign_table;
    std::string primary_table;
    std::vector<std::pair<std::string, std::string>> pairs;
    RowsMark rows;
  };
  Connection& connection_;
  RowSource row_source_;
  std::vector<NoOrphans> without_orphans_;
  std::map<std::string, Violations> unchecked_;
};

}  // namespace dbupdate::dao
