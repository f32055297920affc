#include "dao/catalog/index_changes.h"

#include <algorithm>
#include <set>

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/sql/sql_ast.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

std::string ColumnNames(const std::vector<IndexFieldSpec>& fields) {
  std::string sql;
  for (const auto& field : fields) {
    if (!sql.empty()) sql += ", ";
    sql += IndexOperand(field);
  }
  return sql;
}

// A term that names no column of the table is an expression when it reads
// as one; a plain name that is no column is not found.
bool IsExpressionTerm(const std::string& text) {
  try {
    const sql::CreateIndex parsed = sql::ParseCreateIndex("CREATE INDEX i ON t (" + text + ")");
    return parsed.columns.size() == 1 && parsed.columns[0].name.empty();
  } catch (const Error&) {
    return false;
  }
}

// The index an object of the model stands for; one dropped meanwhile is an
// object no longer set.
IndexSpec& IndexOf(TableState& table, int64_t uid) {
  for (auto& index : table.spec.indexes) {
    if (index.uid == uid) return index;
  }
  Fail(kErrObjectInvalid,
       "Object invalid or no longer set: an index of table '" + table.spec.name + "'.");
}

}  // namespace

int64_t IndexChanges::Append(TableState& table, IndexSpec index) {
  CheckNew(table, index);
  const std::string source = catalog_.RowSource(table);
  index.uid = catalog_.next_uid_++;
  const bool was_pending = table.pending;
  // A new key is made by the table's rebuild, which sorts the rows for it
  // anyway: rebuilding now makes that sort the search for duplicates. Rows
  // that wait for other changes may fail the rebuild for one of those, an
  // error that belongs to a later call: then the key waits with them,
  // searched for duplicates on its own. A UNIQUE constraint is the table's
  // statement's too, made the same way. An empty table holds no
  // duplicates: its key waits for the one rebuild that the table's other
  // changes (a relation, its indexes) share, so a new table is made twice,
  // not three times. A table whose rebuild is expected after its key waits
  // for that one with its key, searched for duplicates on its own.
  if ((index.primary || index.from_constraint) &&
      (table.unstored ||
       !catalog_.Any("SELECT 1 FROM " + QuoteIdentifier(table.spec.name) + " LIMIT 1"))) {
    Add(table, index, false);
    return index.uid;
  }
  if ((index.primary || index.from_constraint) && !table.keys_wait) {
    try {
      Add(table, index, true);
      return index.uid;
    } catch (const Error& error) {
      if (!was_pending) {
        if (error.number() == kErrDuplicateValue) FailDuplicates(table, index);
        throw;
      }
    }
  }
  // Another unique index over stored rows is its own search, made natively.
  const std::string condition = IndexCondition(index);
  if (index.unique && was_pending &&
      catalog_.Any("SELECT 1 FROM " + source + " WHERE " +
                   NullTest(index.fields, " IS NOT NULL", " AND ") +
                   (condition.empty() ? "" : " AND (" + condition + ")") + " GROUP BY " +
                   ColumnNames(index.fields) + " HAVING count(*) > 1 LIMIT 1")) {
    FailDuplicates(table, index);
  }
  try {
    Add(table, index, false);
  } catch (const Error& error) {
    if (error.number() == kErrDuplicateValue && index.unique && !was_pending)
      FailDuplicates(table, index);
    throw;
  }
  return index.uid;
}

void IndexChanges::CheckNew(TableState& table, IndexSpec& index) {
  // SQLite takes any name for an index, "" too: a file's own are kept.
  for (const auto& other : table.spec.indexes) {
    if (SameName(other.name, index.name))
      Fail(kErrIndexNameTaken, "Index '" + index.name + "' already exists.");
  }
  if (index.fields.empty())
    Fail(kErrNoFieldDefined, "No field defined--cannot append TableDef or Index.");
  for (size_t i = 0; i < index.fields.size(); ++i) {
    index.fields[i].expression = !FindField(table.spec, index.fields[i].name) && !index.primary &&
                                 IsExpressionTerm(index.fields[i].name);
    if (!index.fields[i].expression && !FindField(table.spec, index.fields[i].name)) {
      Fail(kErrItemNotFound, "Item not found in this collection: field '" + index.fields[i].name +
                                 "' of index '" + index.name + "'.");
    }
    for (size_t j = 0; j < i; ++j) {
      if (index.fields[i].name == index.fields[j].name) {
        Fail(kErrFieldDefinedTwice,
             "Can't define field '" + index.fields[i].name + "' more than once.");
      }
    }
  }
  if (index.primary && PrimaryIndex(table.spec))
    Fail(kErrPrimaryKeyExists, "Primary key already exists.");
  if (index.primary && !index.where.empty())
    Fail(kErrInvalidOperation, "Invalid operation: a primary key holds every row.");
  ValidateIndexTexts(index);
  NormaliseIndex(index);
  // A table not yet written holds no rows to search.
  if ((index.primary || index.required) && !table.unstored &&
      catalog_.Any("SELECT 1 FROM " + catalog_.RowSource(table) + " WHERE " +
                   NullTest(index.fields, " IS NULL", " OR ") + " LIMIT 1")) {
    Fail(kErrNullInKey, "Index or primary key '" + index.name + "' of table '" + table.spec.name +
                            "' can't contain a Null value.");
  }
}

void IndexChanges::FailDuplicates(const TableState& table, const IndexSpec& index) const {
  Fail(kErrDuplicateValue,
       "The changes you requested to the table '" + table.spec.name +
           "' were not successful because they would create duplicate values in the index '" +
           index.name + "'.");
}

void IndexChanges::Add(TableState& table, IndexSpec& index, bool rebuild) {
  const TableSpec before = table.spec;
  const bool was_pending = table.pending;
  const int64_t copied_before = catalog_.rows_copied_;
  Catalog::Change change(catalog_);
  try {
    if (index.primary) {
      catalog_.pending_.Mark(table);
      for (const auto& key_field : index.fields)
        FindField(table.spec, key_field.name)->required = true;
    } else if (index.from_constraint) {
      catalog_.pending_.Mark(table);
    } else {
      index.physical_name = catalog_.FreePhysicalName(index.name, table.spec.name);
      if (!table.pending) catalog_.BuildIndex(table.spec.name, index);
    }
    table.spec.indexes.push_back(index);
    catalog_.extras_.Save(table);
    if (rebuild) {
      catalog_.rebuild_.Run(table);
      table.pending = false;
      table.fills.clear();
    }
  } catch (const Error&) {
    table.spec = before;
    table.pending = was_pending;
    if (!was_pending) table.fills.clear();
    catalog_.rows_copied_ = copied_before;
    throw;
  }
  // A rebuild may have given the table's indexes other names.
  if (!rebuild) {
    catalog_.names_.AddIndex(index);
    change.KeepNames();
  }
  change.Done();
}

void IndexChanges::AppendField(TableState& table, int64_t uid, const IndexFieldSpec& field) {
  IndexSpec* index = &IndexOf(table, uid);
  if (index->foreign) {
    Fail(kErrIndexUsedByRelation, "Can't change index '" + index->name +
                                      "': it is used in relationship '" + index->name + "'.");
  }
  FieldSpec* column = FindField(table.spec, field.name);
  if (!column) {
    Fail(kErrItemNotFound, "Item not found in this collection: field '" + field.name +
                               "' of index '" + index->name + "'.");
  }
  if (IndexUses(*index, field.name))
    Fail(kErrFieldDefinedTwice, "Can't define field '" + field.name + "' more than once.");
  if ((index->primary || index->required) &&
      catalog_.Any("SELECT 1 FROM " + catalog_.RowSource(table) + " WHERE " +
                   QuoteIdentifier(field.name) + " IS NULL LIMIT 1")) {
    Fail(kErrNullInKey, "Index or primary key '" + index->name + "' of table '" + table.spec.name +
                            "' can't contain a Null value.");
  }
  Catalog::Change change(catalog_);
  const IndexSpec before = *index;
  const bool was_required = column->required;
  index->fields.push_back(field);
  try {
    if (index->primary || index->from_constraint) {
      if (index->primary) column->required = true;
      // Over two columns the constraint is one of the table's.
      index->constraint_inline = false;
      catalog_.pending_.Mark(table);
    } else if (!table.pending) {
      catalog_.connection_.Exec("DROP INDEX " + QuoteIdentifier(before.physical_name.empty()
                                                                    ? before.name
                                                                    : before.physical_name));
      catalog_.BuildIndex(table.spec.name, *index);
    }
    catalog_.extras_.Save(table);
  } catch (const Error&) {
    *index = before;
    column->required = was_required;
    throw;
  }
  change.Done();
}

void IndexChanges::SetStored(TableState& table, int64_t uid, bool stored) {
  IndexSpec* index = &IndexOf(table, uid);
  if (stored == !index->virtual_only) return;
  if (!index->foreign) {
    Fail(kErrInvalidOperation,
         "Invalid operation: index '" + index->name + "' is held by the file.");
  }
  Catalog::Change change(catalog_);
  const IndexSpec before = *index;
  try {
    if (stored) {
      index->physical_name = catalog_.FreePhysicalName(index->name, table.spec.name);
      if (!table.pending) catalog_.BuildIndex(table.spec.name, *index);
    } else if (!table.pending) {
      catalog_.connection_.Exec("DROP INDEX " + QuoteIdentifier(index->physical_name.empty()
                                                                    ? index->name
                                                                    : index->physical_name));
    }
    index->virtual_only = !stored;
    if (!stored) index->physical_name.clear();
    catalog_.extras_.Save(table);
  } catch (const Error&) {
    *index = before;
    throw;
  }
  change.Done();
}

void IndexChanges::Delete(TableState& table, const std::string& name) {
  IndexSpec* index = FindIndex(table.spec, name);
  if (!index) Fail(kErrItemNotFound, "Item not found in this collection: index '" + name + "'.");
  for (const auto& relation : catalog_.relations_) {
    const RelationSpec& r = relation->spec;
    if (index->foreign && r.name == name && r.foreign_table == table.spec.name) {
      Fail(kErrIndexUsedByRelation,
           "Can't delete this index or table. It is either the current index or is used in a "
           "relationship: '" +
               r.name + "'.");
    }
    std::set<std::string> referenced;
    for (const auto& pair : r.fields) referenced.insert(pair.name);
    if (r.table == table.spec.name && index->unique && NameSet(index->fields) == referenced) {
      Fail(kErrIndexInRelationship, "Can't delete or change index '" + name +
                                        "': it is used in relationship '" + r.name + "'.");
    }
  }
  const int64_t uid = index->uid;
  Catalog::Change change(catalog_);
  if (index->primary || index->from_constraint) {
    catalog_.pending_.Mark(table);
    // A table without a key cannot be WITHOUT ROWID: it keeps its rows under new rowids.
    if (index->primary) table.spec.without_rowid = false;
  } else if (!table.pending && !index->virtual_only) {
    catalog_.connection_.Exec("DROP INDEX " + QuoteIdentifier(index->physical_name.empty()
                                                                  ? index->name
                                                                  : index->physical_name));
  }
  auto& indexes = table.spec.indexes;
  indexes.erase(std::find_if(indexes.begin(), indexes.end(),
                             [&](const IndexSpec& i) { return i.uid == uid; }));
  catalog_.extras_.Save(table);
  change.Done();
}

}  // namespace dbupdate::dao
