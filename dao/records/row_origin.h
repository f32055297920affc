// How the rows of a table, as a run has left it so far, lead back to the
// rows the run found in it, which the run's copy of the file as it began
// still holds: a rebuild converts values and may number the rows afresh,
// and the quarantine keeps the rows as they were, not as converted. Plain
// data; the catalog keeps one for each table a rebuild has changed.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dbupdate::dao {

struct RowOrigin {
  enum class Kind {
    kUnchanged,  // the rows are those the run found, every value as it was
    kRowid,      // a row's rowid is the one its original had
    kKey,        // a row whose key_columns are all not null names its original by them
    kLost,       // nothing leads back: the rows are kept as they are now
  };
  Kind kind = Kind::kUnchanged;
  std::string table;  // the table's name when the run began
  // kKey: current columns, and for each the expression over the original
  // row that gave its value.
  std::vector<std::string> key_columns;
  std::vector<std::string> original_key;
  // By current column, the expression over the original row that gave its
  // values, where one is known: a column copied as it is keeps its own, one
  // converted from a column as found has the conversion.
  std::map<std::string, std::string> columns;

  bool changed() const { return kind != Kind::kUnchanged; }
  // What a statement returns before a row's own columns to name its
  // original ("rowid, ", the key columns, or nothing), and how many values.
  std::string Naming() const;
  int NamingWidth() const;
};

}  // namespace dbupdate::dao
