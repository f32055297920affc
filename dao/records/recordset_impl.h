// The recordset of one table: keyed by rowid, so that it holds one row at a
// time whatever the table's size, and edits and deletes made through it or
// beside it never disturb the walk. Writes convert through the field's
// definition; failures carry the desktop engine's numbers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dao/convert/value_conversion.h"
#include "dao/model/recordset.h"
#include "dao/storage/connection.h"

namespace dbupdate::dao {

// What a recordset column knows of its table field.
struct RecordFieldInfo {
  std::string name;
  FieldShape shape;
  int32_t attributes = 0;
  std::string validation_text;
};

class TableRecordset : public Recordset {
 public:
  // fields are the columns to read, each with its table field's definition;
  // the recordset stands on the first row (or at the end of an empty table).
  TableRecordset(Connection& connection, std::string table, std::vector<RecordFieldInfo> fields);
  ~TableRecordset() override;

  int64_t RecordCount() const override;
  bool Eof() const override;
  bool NoMatch() const override;
  void MoveFirst() override;
  void MoveLast() override;
  void MoveNext() override;
  void FindFirst(const std::vector<Match>& conditions) override;
  RecordField& Fields(std::string_view name) override;
  int32_t FieldCount() const override;
  RecordField& Fields(int32_t index) override;
  void Edit() override;
  void Update() override;
  void Delete() override;
  void Close() override;

 private:
  class Column;
  friend class Column;

  void CheckOpen() const;
  void CheckCurrent() const;
  // Runs a row query (rowid first, then the columns) and stands on its row;
  // false, with no row current, when it has none.
  bool Load(Statement& query);
  std::string SelectList() const;
  [[noreturn]] void ThrowWriteError(const Error& error) const;

  Connection& connection_;
  std::string table_;
  std::string quoted_table_;
  std::vector<std::unique_ptr<Column>> columns_;
  std::optional<Statement> next_;  // the row after a rowid
  std::optional<int64_t> rowid_;   // the current row; none at the end or after Delete
  int64_t last_rowid_ = 0;         // where MoveNext goes on from after a Delete
  int64_t position_ = 0;           // 1-based ordinal of the current row
  int64_t count_ = 0;              // rows visited so far; all of them after MoveLast
  bool eof_ = true;
  bool no_match_ = false;
  bool editing_ = false;
  bool open_ = true;
};

}  // namespace dbupdate::dao
