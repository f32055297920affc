/*
 * Builds the SchemaModel of a file mainly by parsing the CREATE statements that SQLite keeps,
 * adding the settings stored in the system table. ReadSchema collects the entries, TableReader
 * turns each table into a TableSpec and sets its foreign keys aside, and only when all tables
 * exist are the keys resolved to relations. Foreign indexes are marked next, and relations known
 * only to the system table come last. Every step draws its uids from the caller's one counter.
 */
#include "dao/catalog/schema_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "dao/catalog/relation_store.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"
#include "dao/sql/sql_ast.h"
#include "dao/sql/type_text.h"
#include "dao/storage/system_table.h"

namespace dbupdate::dao {

namespace {

// One row of sqlite_schema. The rowid begins as the file's order and may be replaced by a stored
// order before the tables are sorted.
struct SchemaEntry {
  std::string name;
  std::string sql;  // empty for an index SQLite made for a constraint
  int64_t rowid = 0;
};

struct IndexListEntry {
  bool unique = false;
  std::string origin;
  bool partial = false;
};

// A foreign key as read, before the referenced table is known.
struct PendingKey {
  std::string foreign_table;
  sql::ForeignKey key;
};

// Upper case with quotes and blanks gone: how two spellings of one condition compare.
std::string Squeezed(std::string_view text) {
  // Meant for comparison only, as the result is no longer valid SQL: [code] <> '' and "Code"<>''
  // both become CODE<>''.
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '[' || c == ']' || c == '`' ||
        std::isspace(static_cast<unsigned char>(c))) {
      continue;
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string SettingKey(const char* setting, const std::string& member) {
  return std::string(setting) + ":" + member;
}

// Settings of one kind, by table, then by "Setting:member".
using Extras = std::map<std::string, std::map<std::string, std::string>>;

// Each kind is read once for the whole schema, so looking up a field's setting costs two map
// searches and no query.
Extras LoadExtras(Connection& connection, const char* kind) {
  Extras extras;
  for (auto& entry : SystemTable(connection).Entries(kind)) {
    extras[entry.object][entry.name] = entry.value;
  }
  return extras;
}

// A member's setting, or with no member the setting of the object itself.
const std::string* Extra(const Extras& extras, const std::string& table, const char* setting,
                         const std::string& member = "") {
  // The pointer leads into extras and lives as long as that map does. An entry with an empty value
  // still gives a pointer, which is why callers may treat mere presence as the answer.
  auto t = extras.find(table);
  if (t == extras.end()) return nullptr;
  auto s = t->second.find(member.empty() ? std::string(setting) : SettingKey(setting, member));
  return s == t->second.end() ? nullptr : &s->second;
}

class TableReader {
 public:
  TableReader(Connection& connection, int64_t& next_uid, const Extras& field_extras,
              const Extras& index_extras)
      : next_uid_(next_uid),
        field_extras_(field_extras),
        index_extras_(index_extras),
        connection_(connection) {}

  TableSpec Read(const SchemaEntry& entry, const std::vector<SchemaEntry>& indexes,
                 std::vector<PendingKey>& keys);

 private:
  void ReadColumns(TableSpec& table, const sql::CreateTable& parsed);
  // position: the column's place in the key, 0 outside it.
  FieldSpec ReadField(TableSpec& table, const sql::ColumnDef& def, int position);
  void ReadChecks(TableSpec& table, const sql::ColumnDef& def, FieldSpec& field);
  void ReadFieldExtras(const std::string& table, FieldSpec& field);
  void ReadPrimaryKey(TableSpec& table, const sql::CreateTable& parsed);
  void ReadIndexes(TableSpec& table, const sql::CreateTable& parsed,
                   const std::vector<SchemaEntry>& indexes);
  std::optional<std::vector<IndexFieldSpec>> IndexColumns(const std::string& index);
  void ReadConstraintIndexes(std::map<std::string, IndexListEntry>& listed,
                             const std::string& table);
  Statement& Cached(std::optional<Statement>& statement, const char* sql);
  void NameConstraint(const TableSpec& table, const sql::CreateTable& parsed, IndexSpec& index);

  int64_t& next_uid_;
  const Extras& field_extras_;
  const Extras& index_extras_;
  Connection& connection_;
  // Only for indexes SQLite made for UNIQUE constraints, which no statement shows.
  std::optional<Statement> index_list_;
  std::optional<Statement> index_columns_;
  std::vector<std::pair<int, std::string>> key_columns_;  // pk position, column
};

// The statement is prepared on first use and reset on every call, so that it can be bound and
// stepped again. The reference is to the one shared statement: a second call for the same member
// ends any reading still going on through the first.
Statement& TableReader::Cached(std::optional<Statement>& statement, const char* sql) {
  if (!statement) statement.emplace(connection_.Prepare(sql));
  statement->Reset();
  return *statement;
}

// The column's place in the table's key, from 1; 0 when it is not in it.
int KeyPosition(const sql::CreateTable& parsed, const std::string& name) {
  int position = 0;
  for (const auto& column : parsed.columns) {
    // A key declared at a column has that column alone, so the answer is final here and the
    // table's constraints need no look. For PRIMARY KEY (b, a) among the constraints, b gives 1, a
    // gives 2 and any other column 0.
    if (column.primary_key) return SameName(column.name, name) ? 1 : 0;
  }
  for (const auto& constraint : parsed.constraints) {
    if (constraint.kind != sql::TableConstraint::Kind::kPrimaryKey) continue;
    for (const auto& column : constraint.columns) {
      ++position;
      if (SameName(column.name, name)) return position;
    }
  }
  return 0;
}

// SQLite's own view of a column, from the statement it keeps: the DEFAULT as
// written, an expression in its parentheses. Every key column reads Required,
// whoever wrote it: the key refuses nulls, and the layer writes it NOT NULL.
void TableReader::ReadColumns(TableSpec& table, const sql::CreateTable& parsed) {
  // The reader is reused, and the previous table's key columns would otherwise join this table's
  // key.
  key_columns_.clear();
  // Exactly the columns' room: a schema of many tables holds every field.
  table.fields.reserve(parsed.columns.size());
  std::string after;
  for (const auto& def : parsed.columns) {
    // A generated column as written: its NOT NULL, CHECKs and COLLATE are part of it.
    if (def.generated) {
      // A generated column is no field, so it is kept with the name of the last ordinary column
      // before it. For a, g, b with g generated, g is kept after a; one that opens the table is
      // kept after an empty name.
      table.generated_columns.push_back({def.definition, after});
      continue;
    }
    after = def.name;
    table.fields.push_back(ReadField(table, def, KeyPosition(parsed, def.name)));
  }
}

FieldSpec TableReader::ReadField(TableSpec& table, const sql::ColumnDef& def, int position) {
  const std::string& name = def.name;
  FieldSpec field;
  field.uid = next_uid_++;
  field.name = name;
  const FieldTypeInfo info = TypeFromDeclared(sql::TypeWords(def.type_text));
  field.type = info.type;
  field.size = info.size;
  field.attributes = dbFixedField | dbUpdatableField;
  if (IsTextType(field.type) || field.type == dbBinary || field.type == dbLongBinary) {
    field.attributes = dbVariableField | dbUpdatableField;
  }
  field.required = def.not_null || position > 0;
  // The field reads Required because of the key alone, and this flag keeps the fact that the
  // statement has no NOT NULL there.
  field.key_without_not_null = position > 0 && !def.not_null;
  field.default_text = def.default_text;
  if (position > 0) key_columns_.emplace_back(position, name);
  // Text starts out as allowing zero length, and ReadChecks takes that back when it finds the
  // check. This must therefore come before the call.
  field.allow_zero_length = IsTextType(field.type);
  field.collate = def.collate;
  ReadChecks(table, def, field);
  // Runs after the checks and after required is set, because stored settings only fill in what the
  // statement left open.
  ReadFieldExtras(table.name, field);
  field.declared_type = def.type_text;
  return field;
}

// The column's first check is the field's rule, its name the rule's text;
// the zero-length check is AllowZeroLength; any further check is the table's.
void TableReader::ReadChecks(TableSpec& table, const sql::ColumnDef& def, FieldSpec& field) {
  const std::string zero_check = def.checks.empty() ? "" : Squeezed(ZeroLengthCheck(def.name));
  for (const auto& check : def.checks) {
    // Only an unnamed check counts as the zero-length check, and only once, since the flag is
    // false afterwards. A second identical check is treated like any other and becomes the field's
    // rule, or the table's check when a rule is already there.
    if (IsTextType(field.type) && field.allow_zero_length && check.name.empty() &&
        Squeezed(check.expression) == zero_check) {
      field.allow_zero_length = false;
    } else if (field.validation_rule.empty()) {
      field.validation_rule = check.expression;
      field.validation_text = check.name;
    } else {
      table.table_checks.push_back(
          (check.name.empty() ? "" : "CONSTRAINT " + QuoteIdentifier(check.name) + " ") +
          "CHECK (" + check.expression + ")");
    }
  }
}

// What our system table keeps of the field beside the statement.
void TableReader::ReadFieldExtras(const std::string& table, FieldSpec& field) {
  const std::string& name = field.name;
  // When the statement gave a rule, the check's name has already supplied the text, even if it is
  // empty, and a stored text is ignored.
  if (field.validation_rule.empty()) {
    if (const auto* text = Extra(field_extras_, table, kValidationTextSetting, name)) {
      field.validation_text = *text;
    }
  }
  // The setting stands for a field that is Required while its column still admits NULL. The flag
  // nulls_kept tells it apart from a field with a real NOT NULL.
  if (!field.required && Extra(field_extras_, table, kRequiredSetting, name)) {
    field.required = true;
    field.nulls_kept = true;
  }
  if (Extra(field_extras_, table, kAutoIncrementSetting, name)) {
    field.attributes |= dbAutoIncrField;
  }
}

void TableReader::ReadPrimaryKey(TableSpec& table, const sql::CreateTable& parsed) {
  if (key_columns_.empty()) return;
  // The fields were visited in table order, and sorting the pairs by position restores the order
  // of the key.
  std::sort(key_columns_.begin(), key_columns_.end());
  IndexSpec key;
  key.uid = next_uid_++;
  key.name = "PrimaryKey";
  key.primary = true;
  key.unique = true;
  key.required = true;
  bool column_level = false;
  for (const auto& column : parsed.columns) {
    if (!column.primary_key) continue;
    column_level = true;
    if (!column.primary_key_name.empty()) key.name = column.primary_key_name;
    key.fields.push_back({column.name, column.primary_key_descending, "", false});
    table.autoincrement = column.autoincrement;
  }
  for (const auto& constraint : parsed.constraints) {
    // A key declared at a column has already given its one field, so the constraints are passed
    // over.
    if (constraint.kind != sql::TableConstraint::Kind::kPrimaryKey || column_level) continue;
    if (!constraint.name.empty()) key.name = constraint.name;
    table.autoincrement = constraint.autoincrement;
    for (const auto& column : constraint.columns) {
      key.fields.push_back({column.name, column.descending, column.collate, false});
    }
  }
  for (auto& key_field : key.fields) {
    // The constraint may spell a column in another letter case. The key takes the table's
    // spelling, so that later comparisons by plain equality find the field.
    for (const auto& field : table.fields) {
      if (SameName(field.name, key_field.name)) key_field.name = field.name;
    }
  }
  // The two lists differ when a constraint repeats a column: PRIMARY KEY (a, a) parses to two
  // fields but a has only position 1. The key is then rebuilt from the distinct columns, without
  // their direction or collation.
  if (key.fields.size() != key_columns_.size()) {
    key.fields.clear();
    for (const auto& [position, name] : key_columns_)
      key.fields.push_back({name, false, "", false});
  }
  // The single INTEGER key column of a rowid table is the rowid itself.
  if (!table.without_rowid && key.fields.size() == 1 &&
      !(column_level && key.fields[0].descending)) {
    // The type must be INTEGER itself; INT PRIMARY KEY is an ordinary column to SQLite. The
    // condition above also leaves out INTEGER PRIMARY KEY DESC at a column, which SQLite does not
    // make the rowid either, while DESC in a table constraint does not prevent it.
    for (auto& field : table.fields) {
      if (field.name == key.fields[0].name && field.declared_type &&
          sql::StandardType(*field.declared_type) == "INTEGER") {
        field.attributes |= dbAutoIncrField;
      }
    }
  }
  table.indexes.push_back(std::move(key));
}

std::optional<std::vector<IndexFieldSpec>> TableReader::IndexColumns(const std::string& index) {
  std::vector<IndexFieldSpec> fields;
  Statement& columns = Cached(index_columns_,
                              "SELECT cid, name, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1"
                              " ORDER BY seqno");
  columns.BindText(1, index);
  while (columns.Step()) {
    // One such column gives up the whole index, since a partial field list would describe a
    // different index.
    if (columns.Int(0) < 0) return std::nullopt;  // an expression or the rowid
    fields.push_back({columns.Text(1), columns.Int(2) != 0, "", false});
  }
  return fields;
}

// The terms of an index statement: a column by the table's own name, else
// the expression as written (a name that is no column, such as rowid, too).
std::vector<IndexFieldSpec> ParsedIndexColumns(const TableSpec& table,
                                               const sql::CreateIndex& index) {
  std::vector<IndexFieldSpec> fields;
  for (const auto& column : index.columns) {
    // Each term starts as an expression and becomes a column only when its name matches a field of
    // the table.
    IndexFieldSpec term{column.expression, column.descending, column.collate, true};
    for (const auto& field : table.fields) {
      if (!column.name.empty() && SameName(field.name, column.name)) {
        term.name = field.name;
        term.expression = false;
      }
    }
    // A bare name that is no field is quoted here, since IndexOperand will put it into SQL as it
    // stands, merely in parentheses.
    if (term.expression && !column.name.empty()) term.name = QuoteIdentifier(column.name);
    fields.push_back(std::move(term));
  }
  return fields;
}

void TableReader::ReadConstraintIndexes(std::map<std::string, IndexListEntry>& listed,
                                        const std::string& table) {
  Statement& list =
      Cached(index_list_, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)");
  list.BindText(1, table);
  while (list.Step()) {
    listed[list.Text(0)] = {list.Int(1) != 0, list.Text(2), list.Int(3) != 0};
  }
}

// The UNIQUE constraint SQLite made the index for, at a column or among the
// table's constraints; an unnamed one is named after its columns.
void TableReader::NameConstraint(const TableSpec& table, const sql::CreateTable& parsed,
                                 IndexSpec& index) {
  // Compares with the indexes read so far, so the order of reading decides which one keeps a
  // contested name.
  const auto free = [&](const std::string& name) {
    return std::none_of(table.indexes.begin(), table.indexes.end(),
                        [&](const IndexSpec& other) { return other.name == name; });
  };
  const auto& fields = index.fields;
  for (const auto& column : parsed.columns) {
    // UNIQUE written at a column covers that column alone, so only an index of one field can
    // belong to it.
    if (!column.unique || fields.size() != 1 || !SameName(column.name, fields[0].name)) continue;
    index.constraint_inline = true;
    index.constraint_named = !column.unique_name.empty() && free(column.unique_name);
    if (index.constraint_named) index.name = column.unique_name;
    break;
  }
  for (const auto& constraint : parsed.constraints) {
    if (index.constraint_inline) break;
    if (constraint.kind != sql::TableConstraint::Kind::kUnique ||
        constraint.columns.size() != fields.size()) {
      continue;
    }
    bool same = true;
    // Columns are compared place by place: an index over b, a does not match UNIQUE (a, b).
    for (size_t i = 0; i < fields.size(); ++i)
      same = same && SameName(constraint.columns[i].name, fields[i].name);
    if (!same) continue;
    index.constraint_named = !constraint.name.empty() && free(constraint.name);
    if (index.constraint_named) index.name = constraint.name;
    break;
  }
  if (index.constraint_named) return;
  const std::string base = UnnamedUniqueName(fields);
  index.name = base;
  // For two unnamed constraints over a and b, the first index becomes Unique_a_b and the second
  // Unique_a_b_2.
  for (int n = 2; !free(index.name); ++n) index.name = base + "_" + std::to_string(n);
}

void TableReader::ReadIndexes(TableSpec& table, const sql::CreateTable& parsed,
                              const std::vector<SchemaEntry>& indexes) {
  // An index with no statement is SQLite's for a key or a UNIQUE constraint:
  // without UNIQUE, the key's, which the table's statement shows already.
  bool any_unique = false;
  for (const auto& column : parsed.columns) any_unique = any_unique || column.unique;
  for (const auto& constraint : parsed.constraints) {
    any_unique = any_unique || constraint.kind == sql::TableConstraint::Kind::kUnique;
  }
  std::map<std::string, IndexListEntry> listed;
  if (any_unique) ReadConstraintIndexes(listed, table.name);
  for (const auto& entry : indexes) {
    std::optional<sql::CreateIndex> parsed_index;
    std::optional<std::vector<IndexFieldSpec>> fields;
    IndexListEntry listing;
    if (entry.sql.empty()) {
      auto it = listed.find(entry.name);
      // An index absent from the list belongs to the key of a table without UNIQUE constraints.
      // With such constraints the key's index is listed too, and its origin pk gives it away.
      // ReadPrimaryKey has already added the key, so taking either would show it twice.
      if (it == listed.end() || it->second.origin == "pk") continue;
      listing = it->second;
      fields = IndexColumns(entry.name);
    } else {
      parsed_index = sql::ParseCreateIndex(entry.sql);
      listing = {parsed_index->unique, "c", parsed_index->where.has_value()};
      fields = ParsedIndexColumns(table, *parsed_index);
    }
    if (!fields) continue;  // a constraint's index over no column: nothing to show
    // A partial index counts as ignoring nulls only when its condition asks IS NOT NULL of every
    // field in index order, such as a IS NOT NULL AND b IS NOT NULL for an index over a, b. Any
    // other condition is kept as written in where.
    const bool ignore_nulls =
        parsed_index && parsed_index->where &&
        Squeezed(*parsed_index->where) == Squeezed(IgnoreNullsCondition(*fields));
    IndexSpec index;
    index.uid = next_uid_++;
    index.name = entry.name;
    index.unique = listing.unique;
    index.ignore_nulls = ignore_nulls;
    if (parsed_index && parsed_index->where && !ignore_nulls) index.where = *parsed_index->where;
    index.fields = std::move(*fields);
    index.from_constraint = listing.origin == "u";
    if (index.from_constraint) NameConstraint(table, parsed, index);
    // A stored name wins over the one NameConstraint chose. The setting is looked up by the name
    // in the file, which stays in physical_name so that the index can still be found there.
    if (const auto* name = Extra(index_extras_, table.name, kNameSetting, entry.name)) {
      index.name = *name;
      index.physical_name = entry.name;
    }
    // This setting is filed under the model's name, so the lookup must follow the renaming above.
    index.required = Extra(index_extras_, table.name, kRequiredSetting, index.name) != nullptr;
    table.indexes.push_back(std::move(index));
  }
}

TableSpec TableReader::Read(const SchemaEntry& entry, const std::vector<SchemaEntry>& indexes,
                            std::vector<PendingKey>& keys) {
  const sql::CreateTable parsed = sql::ParseCreateTable(entry.sql);
  TableSpec table;
  table.name = entry.name;
  table.order = entry.rowid;
  table.attributes = IsSystemTableName(entry.name) ? dbSystemObject : 0;
  table.without_rowid = parsed.without_rowid;
  table.strict = parsed.strict;
  // The order is fixed: columns give the fields and the key columns, the primary key needs both
  // and stands first among the indexes, and the indexes match their terms against the fields.
  ReadColumns(table, parsed);
  ReadPrimaryKey(table, parsed);
  ReadIndexes(table, parsed, indexes);
  for (const auto& constraint : parsed.constraints) {
    if (constraint.kind == sql::TableConstraint::Kind::kCheck) {
      // These follow the surplus column checks that ReadChecks may already have put in the same
      // list.
      table.table_checks.push_back(
          (constraint.check.name.empty()
               ? ""
               : "CONSTRAINT " + QuoteIdentifier(constraint.check.name) + " ") +
          "CHECK (" + constraint.check.expression + ")");
    }
  }
  for (const auto& column : parsed.columns) {
    if (!column.references) continue;
    PendingKey pending{table.name, *column.references};
    // A REFERENCES at a column need not list that column, so its own name is put in.
    if (pending.key.columns.empty()) pending.key.columns.push_back(column.name);
    keys.push_back(std::move(pending));
  }
  for (const auto& constraint : parsed.constraints) {
    if (constraint.kind == sql::TableConstraint::Kind::kForeignKey) {
      PendingKey pending{table.name, constraint.foreign_key};
      if (pending.key.name.empty()) pending.key.name = constraint.name;
      keys.push_back(std::move(pending));
    }
  }
  return table;
}

// The model's tables by name, for the walks over every relation: a schema
// of many tables resolves its relations in one pass.
class TablesByName {
 public:
  // Keeps pointers into the given vector, which must neither grow nor be reordered while this
  // object is in use.
  explicit TablesByName(std::vector<TableSpec>& tables) : tables_(tables) {
    by_name_.reserve(tables.size());
    for (auto& table : tables) by_name_.emplace(table.name, &table);
  }
  TableSpec* Find(const std::string& name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
  }
  // A table named in REFERENCES, found as SQLite finds it: without letter case.
  TableSpec* Referenced(const std::string& name) const {
    // The exact name is a single hash lookup; only a differing letter case costs a walk over all
    // tables.
    if (TableSpec* exact = Find(name)) return exact;
    for (auto& table : tables_) {
      if (SameName(table.name, name)) return &table;
    }
    return nullptr;
  }

 private:
  std::vector<TableSpec>& tables_;
  std::unordered_map<std::string, TableSpec*> by_name_;
};

// A column named in a foreign key, as its table spells it.
std::string Spelled(const TableSpec* table, const std::string& column) {
  if (!table) return column;
  for (const auto& field : table->fields) {
    if (SameName(field.name, column)) return field.name;
  }
  return column;
}

void ResolveRelations(SchemaModel& model, const TablesByName& tables, std::vector<PendingKey>& keys,
                      int64_t& next_uid) {
  // All written names are gathered before any is made up, so that an unnamed key early in the file
  // cannot take the name of a later one.
  std::set<std::string> taken;
  for (const auto& key : keys) {
    if (!key.key.name.empty()) taken.insert(key.key.name);
  }
  for (auto& pending : keys) {
    const sql::ForeignKey& key = pending.key;
    TableSpec* primary = tables.Referenced(key.foreign_table);
    const TableSpec* foreign = tables.Find(pending.foreign_table);
    RelationSpec relation;
    relation.uid = next_uid++;
    // A key may refer to a table the file does not have. The relation is kept all the same, with
    // the name as written.
    relation.table = primary ? primary->name : key.foreign_table;
    relation.foreign_table = pending.foreign_table;
    if (key.on_update == "CASCADE") relation.attributes |= dbRelationUpdateCascade;
    if (key.on_delete == "CASCADE") relation.attributes |= dbRelationDeleteCascade;
    // CASCADE is carried by the attribute bits and leaves the text empty; other actions, such as
    // SET NULL, have no bit set here and stay as text.
    relation.on_update = key.on_update == "CASCADE" ? "" : key.on_update;
    relation.on_delete = key.on_delete == "CASCADE" ? "" : key.on_delete;
    relation.deferred = key.deferred;
    std::vector<std::string> referenced = key.foreign_columns;
    // REFERENCES without columns means the primary key of the referenced table, so its fields are
    // taken in key order.
    if (referenced.empty() && primary) {
      for (const auto& index : primary->indexes) {
        if (!index.primary) continue;
        for (const auto& field : index.fields) referenced.push_back(field.name);
      }
    }
    for (size_t i = 0; i < key.columns.size(); ++i) {
      // A column with no counterpart, as when the referenced table is unknown, gets an empty name
      // and keeps its place in the relation.
      relation.fields.push_back({i < referenced.size() ? Spelled(primary, referenced[i]) : "",
                                 Spelled(foreign, key.columns[i])});
    }
    relation.name = key.name;
    if (relation.name.empty()) {
      const std::string base = relation.table + relation.foreign_table;
      relation.name = base;
      // An unnamed key from c to p becomes pc, and the next one pc2.
      for (int n = 2; taken.count(relation.name); ++n) relation.name = base + std::to_string(n);
      taken.insert(relation.name);
    }
    model.relations.push_back(std::move(relation));
  }
}

// The index a relation keeps on its foreign table, whoever wrote the file.
void MarkForeignIndexes(SchemaModel& model, const TablesByName& tables, int64_t& next_uid) {
  for (auto& relation : model.relations) {
    TableSpec* table = tables.Find(relation.foreign_table);
    if (!table) continue;
    IndexSpec* found = nullptr;
    for (auto& index : table->indexes) {
      // The match is by name alone, and the primary key is left out even if it bears the
      // relation's name.
      if (index.name == relation.name && !index.primary) found = &index;
    }
    if (found) {
      found->foreign = true;
      // A unique index on the foreign side means at most one row for each full key value, which
      // the relation shows as an attribute.
      if (found->unique) relation.attributes |= dbRelationUnique;
      continue;
    }
    IndexSpec index;
    index.uid = next_uid++;
    index.name = relation.name;
    index.foreign = true;
    // The file has no index of this name, so the entry exists in the model only, built from the
    // relation's own fields.
    index.virtual_only = true;
    for (const auto& field : relation.fields)
      index.fields.push_back({field.foreign_name, false, "", false});
    table->indexes.push_back(std::move(index));
  }
}

}  // namespace

bool IsSystemTableName(std::string_view name) {
  auto starts = [&](std::string_view prefix) {
    if (name.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
    }
    return true;
  };
  // The prefix sqlite_ matches in any letter case, MSys only as written here.
  return starts("sqlite_") || name.substr(0, 4) == "MSys";
}

// ReadChecks recognises the check by comparing with this text, so a change of form here would turn
// existing checks into validation rules.
std::string ZeroLengthCheck(const std::string& column) {
  return QuoteIdentifier(column) + " <> ''";
}

std::string UnnamedUniqueName(const std::vector<IndexFieldSpec>& fields) {
  std::string name = "Unique";
  for (const auto& field : fields) name += "_" + field.name;
  return name;
}

std::string IndexOperand(const IndexFieldSpec& field) {
  return field.expression ? "(" + field.name + ")" : QuoteIdentifier(field.name);
}

// An index over a, b gives "a" IS NOT NULL AND "b" IS NOT NULL; no fields give an empty condition.
std::string IgnoreNullsCondition(const std::vector<IndexFieldSpec>& fields) {
  std::string condition;
  for (const auto& field : fields) {
    if (!condition.empty()) condition += " AND ";
    condition += IndexOperand(field) + " IS NOT NULL";
  }
  return condition;
}

// Virtual tables, and the shadow tables their modules keep their contents
// in, are no tables of the model: each virtual table is one object outside it.
SchemaModel ReadSchema(Connection& connection, int64_t& next_uid) {
  std::vector<SchemaEntry> tables;
  std::map<std::string, std::vector<SchemaEntry>> indexes;
  {
    auto stmt = connection.Prepare(
        "SELECT type, name, tbl_name, sql, rowid FROM sqlite_schema"
        " WHERE type IN ('table', 'index') AND tbl_name NOT IN"
        " (SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow')"
        " ORDER BY rowid");
    while (stmt.Step()) {
      SchemaEntry entry{stmt.Text(1), stmt.Text(3), stmt.Int(4)};
      if (stmt.Text(0) == "index") {
        indexes[stmt.Text(2)].push_back(std::move(entry));
      } else if (Squeezed(entry.sql.substr(0, 20)).rfind("CREATEVIRTUAL", 0) != 0) {
        tables.push_back(std::move(entry));
      }
    }
  }
  const Extras field_extras = LoadExtras(connection, kFieldKind);
  const Extras index_extras = LoadExtras(connection, kIndexKind);
  const Extras table_extras = LoadExtras(connection, kTableKind);
  for (auto& entry : tables) {
    if (const auto* order = Extra(table_extras, entry.name, kOrderSetting)) {
      // The stored order takes the place of the rowid in the sort. Text that is no number leaves
      // the rowid as it was.
      std::from_chars(order->data(), order->data() + order->size(), entry.rowid);
    }
  }
  // Being stable, the sort keeps tables of equal order in the sequence of the file.
  std::stable_sort(tables.begin(), tables.end(),
                   [](const SchemaEntry& a, const SchemaEntry& b) { return a.rowid < b.rowid; });
  TableReader reader(connection, next_uid, field_extras, index_extras);
  SchemaModel model;
  std::vector<PendingKey> keys;
  model.tables.reserve(tables.size());
  for (const auto& entry : tables) {
    model.tables.push_back(reader.Read(entry, indexes[entry.name], keys));
    if (Extra(table_extras, entry.name, kHiddenSetting))
      model.tables.back().attributes |= dbHiddenObject;
  }
  // Made only after the last table is in place, because it points into model.tables.
  const TablesByName by_name(model.tables);
  ResolveRelations(model, by_name, keys, next_uid);
  MarkForeignIndexes(model, by_name, next_uid);
  // Merged after the foreign indexes are marked, so a relation that is not enforced gets no index
  // on its foreign table.
  MergeStoredRelations(SystemTable(connection).Entries(kRelationKind), model.tables,
                       model.relations, next_uid);
  return model;
}

}  // namespace dbupdate::dao
