// The rebuild of a pending table: its rows copied into a new table made as
// the model shows it, which then takes the old one's name, its indexes, the
// file's triggers and its AUTOINCREMENT counter; all or nothing. The values
// its conversions lose are noted, kept in the quarantine and reported once
// it stands. Owns what the last copy lost; fails with 3201 when the rows it
// leaves break a relation more than they did before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dao/catalog/foreign_key_cache.h"
#include "dao/model/bulk_work.h"
#include "dao/model/objects.h"
#include "dao/model/value.h"

namespace dbupdate::dao {

class Catalog;
struct TableState;

class TableRebuild {
 public:
  explicit TableRebuild(Catalog& catalog) : catalog_(catalog) {}
  TableRebuild(const TableRebuild&) = delete;
  TableRebuild& operator=(const TableRebuild&) = delete;

  // The stored table becomes the model's; the caller clears its pending state.
  void Run(TableState& table);
  // The triggers that rebuilds since the last call dropped because the
  // rebuilt table could not have them back, in the order dropped.
  std::vector<StoredStatement> TakeDroppedTriggers() {
    return std::exchange(dropped_triggers_, {});
  }

 private:
  // What a table broke before: kept by a check that waits, else counted in
  // the stored rows as they are now.
  Violations BrokenBefore(const std::string& table) const;
  bool AnyBroken(const std::vector<std::string>& tables) const;
  // Refuses a rebuild that left more rows breaking a key than there were.
  void FailOnNewViolations(const TableState& table, const std::vector<std::string>& checked,
                           const Violations& after) const;
  void KeepNulls(TableState& table);
  void ReplaceStoredTable(TableState& table);
  void ReclaimIndexNames(TableState& table);
  // A name no object of the file has, for the new table.
  // The stored table made again as the model stands, with its rows.
  void ReplaceRows(TableState& table);
  std::string FreeTemporaryName() const;
  std::optional<int64_t> StoredSequence(const std::string& table) const;
  void RestoreSequence(const std::string& table, int64_t sequence);
  void CopyRows(TableState& table, const std::string& temporary);
  void TakeName(const std::string& temporary, const std::string& name);
  // A trigger that names a column the table no longer has would fail every
  // statement that fires it: it stays dropped, as SQLite drops those of a
  // dropped table, and is noted in dropped_.
  void RestoreTriggers(const std::string& table,
                       const std::vector<std::pair<std::string, std::string>>& triggers);
  bool RemakeTrigger(const StoredStatement& trigger);
  // The copy of the rows, with the losses of its conversions noted by field
  // and row; the rows that lost a value are then kept in the quarantine,
  // read from the stored table before it goes.
  void CopyRowsNotingLosses(const std::string& insert, TableState& table);
  void KeepRowsThatLostValues(const TableState& table);
  // A table without rowid: its rows looked up by the values of its key.
  void KeepRowsByKey(const TableState& table, const std::vector<std::vector<Value>>& keys,
                     const std::string& reason);
  void ReportLostValues();

  Catalog& catalog_;
  // What the last copy lost, reported once the rebuild stands.
  std::vector<ValueLoss> last_losses_;
  // What the attempt under way dropped, then what the rebuilds that stood did.
  std::vector<StoredStatement> dropped_;
  std::vector<StoredStatement> dropped_triggers_;
};

}  // namespace dbupdate::dao
