// Plain definitions of tables, fields, indexes and relations as the layer
// keeps them: what is read from a file's schema and what is written back.
// Every member carries a uid so that objects follow it through renames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dao/model/objects.h"
#include "dao/model/sparse_text.h"

namespace dbupdate::dao {

struct FieldSpec {
  int64_t uid = 0;
  std::string name;
  int16_t type = 0;
  int32_t size = 0;
  int32_t attributes = 0;
  std::optional<std::string> default_text;  // DEFAULT as written; none is null
  bool required = false;
  // Required, though rows from before it hold nulls (as the desktop engine
  // keeps them until they are edited): the column takes nulls, the system
  // table says Required and triggers of our own refuse new ones.
  bool nulls_kept = false;
  // A key column its file declares without NOT NULL (the rowid, or a key
  // that SQLite's rowid tables let hold nulls): written back so. A key of
  // the layer's own is written NOT NULL.
  bool key_without_not_null = false;
  bool allow_zero_length = true;
  SparseText validation_rule;  // CHECK expression, verbatim
  SparseText validation_text;  // that CHECK's constraint name
  // Unappended fields only: where Append places the field; unset, at the end.
  std::optional<int16_t> ordinal;
  // The declared type exactly as written (quotes and blanks kept; "" for a
  // column declared without one), kept through rebuilds; none for a field
  // made through the layer, written from Type and Size.
  std::optional<std::string> declared_type;
  SparseText collate;
};

struct IndexFieldSpec {
  // A column's name, or with expression set the expression's text verbatim.
  std::string name;
  bool descending = false;
  std::string collate;  // as written after COLLATE; empty when none
  bool expression = false;
};

struct IndexSpec {
  int64_t uid = 0;
  std::string name;
  bool primary = false;
  bool unique = false;
  bool required = false;
  bool ignore_nulls = false;
  bool foreign = false;
  std::vector<IndexFieldSpec> fields;
  // A partial index's condition as written, when it is not the IgnoreNulls one.
  std::string where;
  // Shown for a relation whose file has no index for it: nothing to drop.
  bool virtual_only = false;
  // Made by SQLite for a UNIQUE constraint: only a rebuild removes it, and
  // a rebuild writes the constraint back as the file has it: at its column
  // or among the table's constraints, named (by the index's name) or not.
  bool from_constraint = false;
  bool constraint_inline = false;
  bool constraint_named = false;
  // The index's name in the file when another object there has its name
  // (index names are per table here, per file in SQLite); empty: the name.
  std::string physical_name;
};

struct RelationFieldSpec {
  std::string name;          // field of the primary table
  std::string foreign_name;  // field of the foreign table
};

struct RelationSpec {
  int64_t uid = 0;
  std::string name;
  std::string table;          // primary (referenced) table
  std::string foreign_table;  // holds the foreign key
  int32_t attributes = 0;
  std::vector<RelationFieldSpec> fields;
  // Actions with no attribute bit ("SET NULL", "RESTRICT", ...), kept as read.
  std::string on_update;
  std::string on_delete;
  bool deferred = false;
};

struct TableSpec {
  std::string name;
  int32_t attributes = 0;
  // Where the table stands among the tables: the schema row it was first
  // created in, kept through rebuilds, which write it anew at the end.
  int64_t order = 0;
  std::vector<FieldSpec> fields;
  std::vector<IndexSpec> indexes;
  bool without_rowid = false;
  bool strict = false;
  // The key column is written INTEGER PRIMARY KEY AUTOINCREMENT.
  bool autoincrement = false;
  std::vector<GeneratedColumn> generated_columns;
  // Table-level CHECK constraints that belong to no single field, verbatim
  // as "CONSTRAINT name CHECK (expr)" or "CHECK (expr)".
  std::vector<std::string> table_checks;
};

}  // namespace dbupdate::dao
