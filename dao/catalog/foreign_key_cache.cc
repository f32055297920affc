/*
 * Remembers which table pairings were found free of orphans and answers from that memory only
 * while the rows are unchanged. NoteNoOrphans stores a RowsMark with the pairing, and
 * KnownWithoutOrphans takes a new mark and compares the two. The checks that wait for a rebuild
 * are held separately, and only RenameTable and Clear touch both stores.
 */
#include "dao/catalog/foreign_key_cache.h"

#include <algorithm>

namespace dbupdate::dao {

namespace {

// Sorting makes the order of the fields irrelevant: (b, y), (a, x) and (a, x), (b, y) are the same
// key.
std::vector<std::pair<std::string, std::string>> SortedPairs(
    const std::vector<RelationFieldSpec>& fields) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& field : fields) pairs.emplace_back(field.name, field.foreign_name);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

ForeignKeyCache::ForeignKeyCache(Connection& connection, RowSource row_source)
    : connection_(connection), row_source_(std::move(row_source)) {}

RowsMark ForeignKeyCache::MarkRows(const std::string& foreign_table,
                                   const std::string& primary_table) const {
  RowsMark mark;
  mark.foreign_source = row_source_(foreign_table);
  mark.primary_source = row_source_(primary_table);
  mark.foreign_writes = connection_.RowsWrittenTo(foreign_table);
  mark.primary_writes = connection_.RowsWrittenTo(primary_table);
  mark.unnamed_writes = connection_.RowsWrittenUnnamed();
  // SQLite changes data_version when another connection commits, but not for this connection's own
  // writes; those are covered by the write counts above.
  auto version = connection_.Prepare("PRAGMA data_version");
  version.Step();
  mark.data_version = version.Int(0);
  return mark;
}

void ForeignKeyCache::NoteNoOrphans(const std::string& foreign_table,
                                    const std::string& primary_table,
                                    const std::vector<RelationFieldSpec>& pairs) {
  auto sorted = SortedPairs(pairs);
  // The earlier note is removed first, so a pairing has one entry at most and the lookup can stop
  // at its first match.
  std::erase_if(without_orphans_, [&](const NoOrphans& known) {
    return known.foreign_table == foreign_table && known.primary_table == primary_table &&
           known.pairs == sorted;
  });
  without_orphans_.push_back(
      {foreign_table, primary_table, std::move(sorted), MarkRows(foreign_table, primary_table)});
}

bool ForeignKeyCache::KnownWithoutOrphans(const std::string& foreign_table,
                                          const std::string& primary_table,
                                          const std::vector<RelationFieldSpec>& pairs) const {
  const auto sorted = SortedPairs(pairs);
  for (const auto& known : without_orphans_) {
    if (known.foreign_table == foreign_table && known.primary_table == primary_table &&
        known.pairs == sorted) {
      // A stale mark gives false but leaves the entry in place until it is noted again or
      // forgotten.
      return known.rows == MarkRows(foreign_table, primary_table);
    }
  }
  return false;
}

void ForeignKeyCache::ForgetOrphansOf(const std::string& table) {
  std::erase_if(without_orphans_, [&](const NoOrphans& known) {
    return SameName(known.foreign_table, table) || SameName(known.primary_table, table);
  });
}

void ForeignKeyCache::ForgetOrphans() { without_orphans_.clear(); }

void ForeignKeyCache::SetUnchecked(std::map<std::string, Violations> unchecked) {
  unchecked_ = std::move(unchecked);
}

// Notes under the new name go as well, since they were made about whatever table had that name
// before.
void ForeignKeyCache::RenameTable(const std::string& old_name, const std::string& new_name) {
  ForgetOrphansOf(old_name);
  ForgetOrphansOf(new_name);
  // Extracting the node lets its key be changed without copying the violations; it is empty when
  // no check waits for the old name.
  if (auto waiting = unchecked_.extract(old_name)) {
    waiting.key() = new_name;
    unchecked_.insert(std::move(waiting));
  }
}

void ForeignKeyCache::Clear() {
  without_orphans_.clear();
  unchecked_.clear();
}

}  // namespace dbupdate::dao
