// The plain arguments and results of the bulk record work a database does
// for the engine (column copies, orphan deletes): no server in them, so the
// layers below a database can take them too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dbupdate::dao {

// A column copied into its rebuilt partner, converting each value.
struct ColumnCopy {
  std::string source;
  std::string target;
};

struct CopyResult {
  int64_t rows = 0;  // rows the copy fills
};

// A field of the primary table and the field of the foreign table that refers to it.
struct FieldPair {
  std::string primary;
  std::string foreign;
};

using RowProgress = std::function<void(int64_t rows_done)>;

// What the conversions of one table's rebuild lost in one field.
struct ValueLoss {
  std::string table;
  std::string field;
  int64_t nulled = 0;  // values that could not be converted
  int64_t cut = 0;     // texts cut to the field's size
};

using ValueLossObserver = std::function<void(const ValueLoss& loss)>;

}  // namespace dbupdate::dao
