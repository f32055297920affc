// The way back to the rows the run found, for each table a rebuild of the
// run has changed (see RowOrigin): made at each rebuild from the one
// before, following renames, forgotten with a dropped table and with the
// run's rollback. Tables it does not know still hold their rows as found.
#pragma once

#include <map>
#include <string>

#include "dao/records/row_origin.h"

namespace dbupdate::dao {

struct TableState;

class RowOrigins {
 public:
  // nullptr: the table's rows are as the run found them.
  const RowOrigin* Find(const TableState& table) const;
  // What leads back from the rows of table as stored now.
  RowOrigin Of(const std::string& table) const;
  void Set(const std::string& table, RowOrigin origin);
  // After a rebuild of table that copied its rows from stored rows whose
  // origin was before; rowid_kept: the copy kept each row's rowid.
  static RowOrigin AfterRebuild(const RowOrigin& before, const TableState& table, bool rowid_kept);
  void Renamed(const std::string& old_name, const std::string& name);
  // A column renamed in place, without a rebuild.
  void RenamedColumn(const std::string& table, const std::string& old_name,
                     const std::string& name);
  void Dropped(const std::string& table) { origins_.erase(table); }
  void Clear() { origins_.clear(); }

 private:
  std::map<std::string, RowOrigin> origins_;
  RowOrigin lost_{RowOrigin::Kind::kLost, {}, {}, {}, {}};
};

}  // namespace dbupdate::dao
