#include "dao/catalog/row_origins.h"

#include <utility>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_sql.h"

namespace dbupdate::dao {
namespace {

using Kind = RowOrigin::Kind;

// Every field is the stored column of its own name, copied as it is, and
// every stored column is a field: the rows come out as they went in.
bool RowsKept(const TableState& table) {
  if (table.own_columns.size() != table.spec.fields.size()) return false;
  for (const auto& field : table.spec.fields) {
    const auto fill = table.fills.find(field.uid);
    const auto own = table.own_columns.find(field.uid);
    if (fill == table.fills.end() || own == table.own_columns.end() ||
        fill->second != own->second || own->second != QuoteIdentifier(field.name)) {
      return false;
    }
  }
  return true;
}

// What each new column holds, over the original row: from rows as found,
// its fill; later, what the column it copies as it is held.
std::map<std::string, std::string> NewColumns(const RowOrigin& before, const TableState& table) {
  std::map<std::string, std::string> plain;  // quoted stored column -> its expression
  if (before.changed()) {
    for (const auto& [column, original] : before.columns) plain[QuoteIdentifier(column)] = original;
  }
  std::map<std::string, std::string> columns;
  for (const auto& field : table.spec.fields) {
    const auto fill = table.fills.find(field.uid);
    // A number given by the copy is known over no original row.
    if (fill == table.fills.end() || IsNumberingFill(fill->second)) continue;
    if (!before.changed()) {
      columns[field.name] = fill->second;
    } else if (const auto known = plain.find(fill->second); known != plain.end()) {
      columns[field.name] = known->second;
    }
  }
  return columns;
}

// The expressions that named the stored rows' originals: before's key, or
// the key of a table without rowid whose rows are as found.
std::vector<std::string> OldNaming(const RowOrigin& before, const TableState& table) {
  if (before.kind == Kind::kKey) return before.original_key;
  std::vector<std::string> naming;
  if (!before.changed() && table.stored_without_rowid) {
    for (const auto& column : table.stored_key) naming.push_back(QuoteIdentifier(column));
  }
  return naming;
}

// Names the rows by columns holding the expressions, each found among next's.
bool NameBy(RowOrigin& next, const std::vector<std::string>& columns,
            const std::vector<std::string>& expressions) {
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    std::string found = i < columns.size() ? columns[i] : "";
    if (found.empty()) {
      for (const auto& [column, original] : next.columns) {
        if (original == expressions[i]) found = column;
      }
    }
    const auto known = next.columns.find(found);
    if (known == next.columns.end() || known->second != expressions[i]) return false;
    next.key_columns.push_back(found);
    next.original_key.push_back(expressions[i]);
  }
  next.kind = expressions.empty() ? Kind::kLost : Kind::kKey;
  return !expressions.empty();
}

}  // namespace

const RowOrigin* RowOrigins::Find(const TableState& table) const {
  const auto found = origins_.find(table.spec.name);
  if (found == origins_.end() || !found->second.changed()) return nullptr;
  // A naming column the table no longer has names nothing.
  for (const auto& column : found->second.key_columns) {
    bool present = false;
    for (const auto& field : table.spec.fields) present = present || field.name == column;
    if (!present) return &lost_;
  }
  return &found->second;
}

RowOrigin RowOrigins::Of(const std::string& table) const {
  const auto found = origins_.find(table);
  if (found != origins_.end()) return found->second;
  RowOrigin unchanged;
  unchanged.table = table;
  return unchanged;
}

void RowOrigins::Set(const std::string& table, RowOrigin origin) {
  origins_[table] = std::move(origin);
}

void RowOrigins::Renamed(const std::string& old_name, const std::string& name) {
  RowOrigin origin = Of(old_name);
  origins_.erase(old_name);
  origins_[name] = std::move(origin);
}

void RowOrigins::RenamedColumn(const std::string& table, const std::string& old_name,
                               const std::string& name) {
  const auto found = origins_.find(table);
  if (found == origins_.end()) return;
  RowOrigin& origin = found->second;
  for (auto& column : origin.key_columns) {
    if (column == old_name) column = name;
  }
  if (auto known = origin.columns.extract(old_name)) {
    known.key() = name;
    origin.columns.insert(std::move(known));
  }
}

// A copy in key order numbers the rows afresh: the key names them where
// what it holds is known over the original row, else the naming before
// where its columns were copied as they are. A key left null names nothing.
RowOrigin RowOrigins::AfterRebuild(const RowOrigin& before, const TableState& table,
                                   bool rowid_kept) {
  if (!before.changed() && RowsKept(table)) return before;
  RowOrigin next;
  next.table = before.table;
  next.columns = NewColumns(before, table);
  const bool by_rowid =
      before.kind == Kind::kRowid || (!before.changed() && !table.stored_without_rowid);
  if (rowid_kept && by_rowid) {
    next.kind = Kind::kRowid;
    return next;
  }
  if (const IndexSpec* key = PrimaryIndex(table.spec)) {
    std::vector<std::string> columns;
    std::vector<std::string> expressions;
    for (const auto& part : key->fields) {
      const auto known = next.columns.find(part.name);
      columns.push_back(part.name);
      expressions.push_back(known == next.columns.end() ? "" : known->second);
    }
    if (NameBy(next, columns, expressions)) return next;
    next.key_columns.clear();
    next.original_key.clear();
  }
  NameBy(next, {}, OldNaming(before, table));
  return next;
}

}  // namespace dbupdate::dao
