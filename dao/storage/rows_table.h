// The rows one connection's statement yields, read by another connection as
// a table, so that they go from one file to another in a single INSERT ...
// SELECT, each value with its storage type and bytes as they are, and no
// call per row between the two. While a RowsTable lives, the reader's
// temporary table kName yields, once, the rows the statement has left: its
// current row first when it has been stepped onto one. Its columns are c1,
// c2, ... for the statement's columns from first on. One at a time on a
// reader; the statement must belong to another connection. A failure of the
// statement while it is read arrives as its own error, not the reader's.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "dao/storage/connection.h"

namespace dbupdate::dao {

class RowsTable {
 public:
  static constexpr const char* kName = "temp.dbu_rows";

  RowsTable(Connection& reader, Statement& rows, int first = 0);
  ~RowsTable();
  RowsTable(const RowsTable&) = delete;
  RowsTable& operator=(const RowsTable&) = delete;

  // "c1, c2, ...": every column, in the statement's order.
  std::string Columns() const;
  // Steps statement, one of the reader's that reads kName, to its end.
  void Run(Statement& statement);

 private:
  friend struct RowsTableModule;
  Connection& reader_;
  Statement& rows_;
  int first_;
  bool started_ = false;        // a scan has begun: a second one finds nothing
  std::exception_ptr failure_;  // what the statement threw while it was read
};

}  // namespace dbupdate::dao
