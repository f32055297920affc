/*
 * Keeps a model of a SQLite file's tables, fields, indexes and relations, and carries changes made
 * to it into the file. What SQLite can alter itself is written at once. Other changes mark the
 * table pending: its spec then describes the wanted form, while its fills hold the SQL that yields
 * each field from the stored rows. Flush rebuilds a pending table by copying its rows into a new
 * one, and a commit flushes them all first. Writes run inside a Change, which undoes them unless
 * Done is reached. Searches for orphan rows are remembered together with a mark of the rows, and
 * trusted while that mark still matches.
 */
#include "dao/catalog.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "dao/bulk_delete.h"
#include "dao/column_rename.h"
#include "dao/file_format.h"
#include "dao/objects.h"
#include "dao/relation_store.h"
#include "dao/schema_reader.h"
#include "dao/schema_sql.h"
#include "dao/system_table.h"
#include "dao/type_map.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

namespace {

[[noreturn]] void Fail(int32_t number, const std::string& description) {
  throw Error(number, description, kErrorSource);
}

FieldSpec* FindField(TableSpec& table, std::string_view name) {
  for (auto& field : table.fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// Serves the checks for a new name, because SQLite takes Price and PRICE for the same column.
// Lookups of an existing field use the exact match of FindField.
FieldSpec* FindFieldLike(TableSpec& table, std::string_view name) {
  for (auto& field : table.fields) {
    if (SameName(field.name, name)) return &field;
  }
  return nullptr;
}

IndexSpec* FindIndex(TableSpec& table, std::string_view name) {
  for (auto& index : table.indexes) {
    if (index.name == name) return &index;
  }
  return nullptr;
}

bool IndexUses(const IndexSpec& index, std::string_view field) {
  for (const auto& f : index.fields) {
    if (f.name == field) return true;
  }
  return false;
}

// Drops the order of the fields, so a unique index over b, a can serve a relation that refers to
// a, b.
std::set<std::string> NameSet(const std::vector<IndexFieldSpec>& fields) {
  std::set<std::string> names;
  for (const auto& field : fields) names.insert(field.name);
  return names;
}

// Joins one test per field. Fields a and b with " IS NULL" and " OR " give a IS NULL OR b IS NULL,
// with the names quoted. No fields give an empty string, which is no valid condition, so callers
// refuse an empty list first.
std::string NullTest(const std::vector<IndexFieldSpec>& fields, const char* test,
                     const char* joiner) {
  std::string sql;
  for (const auto& field : fields) {
    if (!sql.empty()) sql += joiner;
    sql += QuoteIdentifier(field.name) + test;
  }
  return sql;
}

std::string ColumnNames(const std::vector<IndexFieldSpec>& fields) {
  std::string sql;
  for (const auto& field : fields) {
    if (!sql.empty()) sql += ", ";
    sql += QuoteIdentifier(field.name);
  }
  return sql;
}

// What a field's Attributes read back as: its kind of storage, updatable,
// and auto-increment when asked for.
void NormaliseField(FieldSpec& field) {
  const bool variable =
      IsTextType(field.type) || field.type == dbBinary || field.type == dbLongBinary;
  // The other attribute bits of the caller are dropped; auto-increment alone is taken over.
  field.attributes = (variable ? dbVariableField : dbFixedField) | dbUpdatableField |
                     (field.attributes & dbAutoIncrField);
  // A type of fixed size overrules the size asked for. Text outside 1 to 255 becomes 255, so both
  // 0 and 300 do; binary has a lower bound only.
  if (const int32_t fixed = FixedSize(field.type)) field.size = fixed;
  if (field.type == dbText && (field.size < 1 || field.size > 255)) field.size = 255;
  if (field.type == dbBinary && field.size < 1) field.size = 255;
  if (!IsTextType(field.type)) field.allow_zero_length = false;
}

void NormaliseIndex(IndexSpec& index) {
  // These flags tell where an index came from, which is not for the caller to choose: an index
  // appended here is none of the three.
  index.foreign = false;
  index.virtual_only = false;
  index.from_constraint = false;
  if (index.primary) {
    index.unique = true;
    index.required = true;
    index.ignore_nulls = false;
  }
}

}  // namespace

// One change to the file, all or nothing: a savepoint around it, and
// foreign keys not enforced while it runs (a dropped table must not
// cascade). Outside the run's transaction the setting comes back after.
class Catalog::Change {
 public:
  explicit Change(Catalog& catalog) : catalog_(catalog) {
    if (!catalog_.in_transaction_ && catalog_.savepoint_depth_ == 0) {
      catalog_.connection_.Exec("PRAGMA foreign_keys = OFF");
      restore_keys_ = true;
    }
    // Nested changes use the same name: SQLite resolves it to the innermost savepoint, which is
    // the one this object opened.
    catalog_.connection_.Exec("SAVEPOINT dbu_change");
    ++catalog_.savepoint_depth_;
  }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;
  // Leaving the scope without Done, through an exception or an early return, undoes the change to
  // the file. The model is not restored here; a method that has already altered it must do that
  // itself.
  ~Change() {
    try {
      if (!done_) {
        // Rows come back as they were: what was known of them is not.
        catalog_.without_orphans_.clear();
        catalog_.connection_.Exec("ROLLBACK TO dbu_change");
      }
      catalog_.connection_.Exec("RELEASE dbu_change");
      if (restore_keys_) catalog_.connection_.Exec("PRAGMA foreign_keys = ON");
    } catch (const Error&) {
      // The statement that failed has already been reported to the caller.
    }
    --catalog_.savepoint_depth_;
  }
  void Done() { done_ = true; }

 private:
  Catalog& catalog_;
  bool restore_keys_ = false;
  bool done_ = false;
};

Catalog::Catalog(Connection& connection) : connection_(connection) {
  counts_ = RegisterConvertFunction(connection_);
  Load();
}

void Catalog::Load() {
  SchemaModel model = ReadSchema(connection_, next_uid_);
  tables_.clear();
  relations_.clear();
  for (auto& table : model.tables) {
    auto state = std::make_shared<TableState>();
    state->spec = std::move(table);
    tables_.push_back(std::move(state));
  }
  for (auto& relation : model.relations) {
    auto state = std::make_shared<RelationState>();
    state->spec = std::move(relation);
    relations_.push_back(std::move(state));
  }
}

// A reload would lose the changes that a pending table holds in the model alone, so it does
// nothing while there is one. Otherwise the old states are marked dropped before new ones replace
// them: whoever still holds a shared pointer to one can see that it no longer stands for the file.
void Catalog::Reload() {
  for (const auto& table : tables_) {
    if (table->pending) return;
  }
  for (const auto& table : tables_) table->dropped = true;
  for (const auto& relation : relations_) relation->dropped = true;
  Load();
}

std::shared_ptr<TableState> Catalog::FindTable(const std::string& name) const {
  for (const auto& table : tables_) {
    if (table->spec.name == name) return table;
  }
  return nullptr;
}

std::shared_ptr<RelationState> Catalog::FindRelation(const std::string& name) const {
  for (const auto& relation : relations_) {
    if (relation->spec.name == name) return relation;
  }
  return nullptr;
}

int Catalog::schema_format() {
  const int32_t format = ReadSchemaFormat(connection_.path());
  // SQLite keeps format 0 in a file that has no schema yet. Taken literally it would make
  // AppendTable, which wants at least 4, refuse the first table of a new file.
  return format == 0 ? kCurrentFormat : format;
}

bool Catalog::Any(const std::string& sql) { return connection_.Prepare(sql).Step(); }

// Tries a statement that SQLite may refuse. The savepoint limits a failure to this statement, so
// the enclosing Change stays usable and the caller can fall back on a rebuild.
bool Catalog::TryNative(const std::string& sql) {
  connection_.Exec("SAVEPOINT dbu_native");
  try {
    connection_.Exec(sql);
  } catch (const Error&) {
    connection_.Exec("ROLLBACK TO dbu_native");
    connection_.Exec("RELEASE dbu_native");
    return false;
  }
  connection_.Exec("RELEASE dbu_native");
  return true;
}

void Catalog::ExecSingle(const std::string& sql) { connection_.ExecOne(sql); }

// ---- transactions ----

void Catalog::BeginTransaction() {
  if (in_transaction_)
    Fail(3003, "Could not start transaction; too many transactions already nested.");
  connection_.Exec("PRAGMA foreign_keys = OFF");
  connection_.Exec("BEGIN IMMEDIATE");
  in_transaction_ = true;
}

void Catalog::CommitTransaction() {
  if (!in_transaction_)
    Fail(3034,
         "You tried to commit or roll back a transaction without first beginning a transaction.");
  // Pending tables exist in their new form only in the model, so they are rebuilt before the
  // COMMIT. A rebuild that fails throws here, with the transaction still open for a rollback.
  FlushAll();
  connection_.Exec("COMMIT");
  in_transaction_ = false;
  connection_.Exec("PRAGMA foreign_keys = ON");
}

void Catalog::RollbackTransaction() {
  if (!in_transaction_)
    Fail(3034,
         "You tried to commit or roll back a transaction without first beginning a transaction.");
  connection_.Exec("ROLLBACK");
  without_orphans_.clear();
  unchecked_.clear();
  in_transaction_ = false;
  connection_.Exec("PRAGMA foreign_keys = ON");
  // Reload gives way to a pending table, so the flags are cleared first; the model is then read
  // afresh from the rolled-back file.
  for (const auto& table : tables_) table->pending = false;
  Reload();
}

// ---- the pending form of a table ----

void Catalog::MarkPending(TableState& table) {
  // Records the stored form before the caller alters the spec, so it has to be called first. On a
  // table that is already pending it does nothing, since by then the spec no longer matches the
  // stored rows.
  if (table.pending) return;
  table.fills.clear();
  table.fills_without_nulls.clear();
  table.stored_without_rowid = table.spec.without_rowid;
  table.stored_columns.clear();
  const IndexSpec* key = PrimaryIndex(table.spec);
  for (const auto& field : table.spec.fields) {
    // At the start each field is filled from its own column. The fill is keyed by uid and keeps
    // the stored name, so a later rename or move of the field in the model leaves it valid.
    table.fills[field.uid] = QuoteIdentifier(field.name);
    table.stored_columns[table.fills[field.uid]] = field.name;
    const bool in_key = key && IndexUses(*key, field.name);
    // Columns that the stored table itself keeps free of nulls. KeepNulls need not scan these; a
    // field whose nulls were kept is not among them.
    if (in_key || (field.required && !field.nulls_kept)) {
      table.fills_without_nulls.insert(table.fills[field.uid]);
    }
  }
  table.pending = true;
}

// A field without a fill was added while the table was pending: its rows get the default in
// brackets, so that an expression stays one operand, or NULL.
std::string Catalog::FillSql(const TableState& table, const FieldSpec& field) const {
  auto it = table.fills.find(field.uid);
  if (it != table.fills.end()) return it->second;
  return field.default_text ? "(" + *field.default_text + ")" : "NULL";
}

// Gives SQL to read the rows as the model shows them. A settled table is its own name; a pending
// one becomes a subquery, so that a field renamed from Price to Cost reads as Price AS Cost.
// Checks for nulls, duplicates and orphans can thus run before the rebuild.
std::string Catalog::RowSource(const TableState& table) const {
  if (!table.pending) return QuoteIdentifier(table.spec.name);
  std::string sql = "(SELECT ";
  bool first = true;
  for (const auto& field : table.spec.fields) {
    if (!first) sql += ", ";
    first = false;
    sql += FillSql(table, field) + " AS " + QuoteIdentifier(field.name);
  }
  // A SELECT needs at least one column, so a table left with no fields still yields its rows.
  if (first) sql += "NULL";
  return sql + " FROM " + QuoteIdentifier(table.spec.name) + ")";
}

// Relations that are merely stored are left out: they have no key in the file. The pointers lead
// into relations_ and hold only while their relations stay there.
std::vector<const RelationSpec*> Catalog::KeysOf(const std::string& table) const {
  std::vector<const RelationSpec*> keys;
  for (const auto& relation : relations_) {
    if (relation->spec.foreign_table == table && !IsStoredRelation(relation->spec)) {
      keys.push_back(&relation->spec);
    }
  }
  return keys;
}

// SQLite keeps tables and indexes in one space of names, while the model lets two tables have an
// index of the same name. An empty result means that the name can be used as it is. If Name is
// taken, an index of Orders becomes "Name (Orders)", then "Name (Orders) 2" and so on.
std::string Catalog::FreePhysicalName(const std::string& name, const std::string& table) const {
  auto taken = [&](const std::string& candidate) {
    auto stmt = connection_.Prepare("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    stmt.BindText(1, candidate);
    if (stmt.Step()) return true;
    for (const auto& t : tables_) {
      if (SameName(t->spec.name, candidate)) return true;
      for (const auto& index : t->spec.indexes) {
        // Indexes in the model are searched as well as the file, because one on a pending table
        // may not have been created yet. Primary and virtual ones take no name of their own.
        if (SameName(index.physical_name.empty() ? index.name : index.physical_name, candidate) &&
            !index.primary && !index.virtual_only) {
          return true;
        }
      }
    }
    return false;
  };
  if (!taken(name) && name.rfind("sqlite_", 0) != 0) return "";
  std::string base = name + " (" + table + ")";
  std::string candidate = base;
  for (int n = 2; taken(candidate); ++n) candidate = base + " " + std::to_string(n);
  return candidate;
}

// Writes what the table's SQL cannot express into the system table: numbering outside the rowid,
// required fields that still hold nulls, texts without a rule, required indexes and physical
// names. The old entries are erased first, so a deleted or renamed item leaves nothing behind.
// Call it after the model has been changed.
void Catalog::SaveExtras(const TableState& table) {
  SystemTable system(connection_);
  const std::string& name = table.spec.name;
  system.EraseObject(kFieldKind, name);
  system.EraseObject(kIndexKind, name);
  bool wrote = false;
  for (const auto& field : table.spec.fields) {
    if ((field.attributes & dbAutoIncrField) && !IsRowidAlias(table.spec, field)) {
      system.Set(kFieldKind, name, std::string(kAutoIncrementSetting) + ":" + field.name, "1");
      wrote = true;
    }
    if (field.required && field.nulls_kept) {
      system.Set(kFieldKind, name, std::string(kRequiredSetting) + ":" + field.name, "1");
      wrote = true;
    }
    // With a rule present the text is not stored here; that is why ChangeField rebuilds the table
    // when a field with a rule gets another text.
    if (field.validation_rule.empty() && !field.validation_text.empty()) {
      system.Set(kFieldKind, name, std::string(kValidationTextSetting) + ":" + field.name,
                 field.validation_text);
      wrote = true;
    }
  }
  for (const auto& index : table.spec.indexes) {
    if (index.required && !index.primary) {
      system.Set(kIndexKind, name, std::string(kRequiredSetting) + ":" + index.name, "1");
      wrote = true;
    }
    if (!index.physical_name.empty()) {
      system.Set(kIndexKind, name, std::string(kNameSetting) + ":" + index.physical_name,
                 index.name);
      wrote = true;
    }
  }
  if (wrote) ShowSystemTable();
  // A pending table gets its triggers back at the rebuild, over its new columns.
  if (table.pending) {
    DropOwnTriggers(name);
  } else {
    WriteOwnTriggers(table.spec);
  }
}

// Drops all of the table's own triggers and makes those the model calls for, so calling it twice
// gives the same result. The spec must match the stored columns, because the triggers name them.
void Catalog::WriteOwnTriggers(const TableSpec& table) {
  DropOwnTriggers(table.name);
  for (const auto& field : table.fields) {
    if ((field.attributes & dbAutoIncrField) && !IsRowidAlias(table, field)) {
      ExecSingle(AutoNumberTriggerSql(table, field));
    }
    if (field.required && field.nulls_kept) {
      for (const bool update : {false, true}) ExecSingle(RequiredTriggerSql(table, field, update));
    }
  }
}

void Catalog::DropOwnTriggers(const std::string& table) {
  // The names are gathered in a scope of their own: the statement that reads sqlite_schema must be
  // finished before the drops, which SQLite refuses while it is open.
  std::vector<std::string> names;
  {
    auto stmt = connection_.Prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"
        " AND substr(name, 1, length(?2)) = ?2");
    stmt.BindText(1, table);
    stmt.BindText(2, kOwnTriggerPrefix);
    while (stmt.Step()) names.push_back(stmt.Text(0));
  }
  for (const auto& name : names) connection_.Exec("DROP TRIGGER " + QuoteIdentifier(name));
}

// Our system table, made on first use, is a table of the file like any other.
void Catalog::ShowSystemTable() {
  if (FindTable(kSystemTable)) return;
  // A throwaway counter for the read, which covers the whole file. The one table that is kept then
  // takes its uids from next_uid_, so they cannot clash with those in use.
  int64_t uid = next_uid_;
  SchemaModel model = ReadSchema(connection_, uid);
  for (auto& table : model.tables) {
    if (table.name != kSystemTable) continue;
    for (auto& field : table.fields) field.uid = next_uid_++;
    for (auto& index : table.indexes) index.uid = next_uid_++;
    auto state = std::make_shared<TableState>();
    state->spec = std::move(table);
    tables_.push_back(std::move(state));
  }
}

// Names in the model follow a rename SQLite made in the file; the uids stay.
void Catalog::RefreshFromFile(TableState& table) {
  int64_t uid = next_uid_;
  SchemaModel model = ReadSchema(connection_, uid);
  for (auto& fresh : model.tables) {
    if (fresh.name != table.spec.name) continue;
    for (auto& field : fresh.fields) {
      // The old spec is searched by the new name, so the caller must have renamed the field in the
      // model before this runs. A field found keeps its uid, by which fills and callers know it;
      // one not found gets a fresh one.
      const FieldSpec* old = FindField(table.spec, field.name);
      field.uid = old ? old->uid : next_uid_++;
      if (!old) continue;
      // What the system table says under the field's old name comes along.
      if (old->nulls_kept && !field.required) {
        field.required = true;
        field.nulls_kept = true;
      }
      field.attributes |= old->attributes & dbAutoIncrField;
      if (field.validation_rule.empty()) field.validation_text = old->validation_text;
    }
    for (auto& index : fresh.indexes) {
      const IndexSpec* old = FindIndex(table.spec, index.name);
      index.uid = old ? old->uid : next_uid_++;
    }
    table.spec = std::move(fresh);
  }
}

// A table stands as the model shows it when it waits for no rebuild; the
// one being rebuilt already does.
bool Catalog::Settled(const std::string& table, const std::string& rebuilt) const {
  if (table == rebuilt) return true;
  // A table missing from the model has no rebuild to wait for, so it counts as settled.
  auto state = FindTable(table);
  return !state || !state->pending;
}

// After a rebuild: the table's own keys unless its rows are known to meet
// them, the tables that refer to it when the values they refer to may have
// changed, and the checks that waited for this rebuild. A table is checked
// once it and every table it refers to stand as the model shows them (a
// stored form still waiting for its rebuild may hold a deleted relation or
// lack a new key); until then its check waits.
std::vector<std::string> Catalog::CheckedAfterRebuild(const TableState& table, bool keys_met,
                                                      std::vector<std::string>& waiting) const {
  const std::string& name = table.spec.name;
  std::vector<std::string> candidates;
  // Checks left over from earlier rebuilds come first, since this rebuild may be the one they
  // waited for.
  for (const auto& [waiting_table, broken_before] : unchecked_) candidates.push_back(waiting_table);
  if (!keys_met) candidates.push_back(name);
  for (const auto& relation : relations_) {
    const RelationSpec& r = relation->spec;
    if (r.table != name || IsStoredRelation(r) || r.foreign_table == name) continue;
    bool values_kept = true;
    for (const auto& pair : r.fields) {
      auto field = std::find_if(table.spec.fields.begin(), table.spec.fields.end(),
                                [&](const FieldSpec& f) { return f.name == pair.name; });
      auto fill =
          field == table.spec.fields.end() ? table.fills.end() : table.fills.find(field->uid);
      // The referenced values are unchanged when the field's fill is still a plain stored column.
      // A converted, new or deleted field may have left the referring table without its related
      // rows, so that table becomes a candidate.
      values_kept =
          values_kept && fill != table.fills.end() && table.stored_columns.count(fill->second);
    }
    if (!values_kept) candidates.push_back(r.foreign_table);
  }
  std::vector<std::string> checked;
  for (const auto& candidate : candidates) {
    // One table can be a candidate for several reasons; it is checked once, and not at all if it
    // has been deleted.
    if (!FindTable(candidate) ||
        std::find(checked.begin(), checked.end(), candidate) != checked.end()) {
      continue;
    }
    bool ready = Settled(candidate, name);
    for (const RelationSpec* key : KeysOf(candidate)) ready = ready && Settled(key->table, name);
    (ready ? checked : waiting).push_back(candidate);
  }
  return checked;
}

// A stored form SQLite cannot check (a key that only a rebuild makes, a
// deleted relation) counts nothing: it excuses no violation found later.
Catalog::Violations Catalog::CountViolations(const std::vector<std::string>& tables) {
  Violations found;
  for (const auto& name : tables) {
    try {
      auto stmt = connection_.Prepare("PRAGMA foreign_key_check(" + QuoteIdentifier(name) + ")");
      while (stmt.Step()) ++found[{stmt.Text(0), stmt.Text(2)}];
    } catch (const Error&) {
      std::erase_if(found, [&](const auto& entry) { return entry.first.first == name; });
    }
  }
  return found;
}

Catalog::RowsMark Catalog::MarkRows(const std::string& foreign_table,
                                    const std::string& primary_table) {
  RowsMark mark;
  auto foreign = FindTable(foreign_table);
  auto primary = FindTable(primary_table);
  // The source text is part of the mark: in a pending table a changed fill alters the values read
  // although no row has been written.
  mark.foreign_source = foreign ? RowSource(*foreign) : "";
  mark.primary_source = primary ? RowSource(*primary) : "";
  mark.foreign_writes = connection_.RowsWrittenTo(foreign_table);
  mark.primary_writes = connection_.RowsWrittenTo(primary_table);
  mark.unnamed_writes = connection_.RowsWrittenUnnamed();
  // SQLite changes this number when another connection commits, which this connection's own write
  // counts cannot show.
  auto version = connection_.Prepare("PRAGMA data_version");
  version.Step();
  mark.data_version = version.Int(0);
  return mark;
}

namespace {

// Sorting makes the same relation compare equal in whatever order its fields are listed.
std::vector<std::pair<std::string, std::string>> SortedPairs(
    const std::vector<RelationFieldSpec>& fields) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& field : fields) pairs.emplace_back(field.name, field.foreign_name);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

void Catalog::NoteNoOrphans(const std::string& foreign_table, const std::string& primary_table,
                            const std::vector<RelationFieldSpec>& pairs) {
  auto sorted = SortedPairs(pairs);
  // Replaces an older entry for the same tables and pairs. KnownWithoutOrphans stops at the first
  // match, so a stale entry left in front would hide the new one.
  std::erase_if(without_orphans_, [&](const NoOrphans& known) {
    return known.foreign_table == foreign_table && known.primary_table == primary_table &&
           known.pairs == sorted;
  });
  without_orphans_.push_back(
      {foreign_table, primary_table, std::move(sorted), MarkRows(foreign_table, primary_table)});
}

// True when each enforced key of the table has a remembered search whose mark still holds; a table
// without keys passes too.
bool Catalog::KeysKnownMet(const std::string& table) {
  for (const RelationSpec* key : KeysOf(table)) {
    if (!KnownWithoutOrphans(table, key->table, key->fields)) return false;
  }
  return true;
}

void Catalog::ForgetOrphansOf(const std::string& table) {
  std::erase_if(without_orphans_, [&](const NoOrphans& known) {
    return SameName(known.foreign_table, table) || SameName(known.primary_table, table);
  });
}

bool Catalog::KnownWithoutOrphans(const std::string& foreign_table,
                                  const std::string& primary_table,
                                  const std::vector<RelationFieldSpec>& pairs) {
  const auto sorted = SortedPairs(pairs);
  for (const auto& known : without_orphans_) {
    if (known.foreign_table == foreign_table && known.primary_table == primary_table &&
        known.pairs == sorted) {
      // A differing mark means unknown, not that there are orphans: the caller then has to search.
      return known.rows == MarkRows(foreign_table, primary_table);
    }
  }
  return false;
}

int64_t Catalog::DeleteRowsWithNull(TableState& table, const std::vector<std::string>& fields) {
  std::vector<std::string> columns;
  for (const auto& name : fields) {
    // A settled table gives no field here, so the branch below runs at once: Flush does nothing
    // and the model's names, which are then the stored ones, are used. In a pending table each
    // field must lead through its fill to a stored column, whose name may be the one from before a
    // rename.
    const FieldSpec* field = table.pending ? FindField(table.spec, name) : nullptr;
    const auto fill = field ? table.fills.find(field->uid) : table.fills.end();
    const auto stored = fill == table.fills.end() ? table.stored_columns.end()
                                                  : table.stored_columns.find(fill->second);
    if (stored == table.stored_columns.end()) {
      // A single new or converted field calls for the rebuild, as its values are not in the stored
      // rows. The columns gathered so far are replaced too, because after the rebuild the model's
      // names apply.
      Flush(table);
      columns = fields;
      break;
    }
    columns.push_back(stored->second);
  }
  return DeleteRowsWithNullIn(connection_, table.spec.name, columns);
}

int64_t Catalog::DeleteOrphans(const std::string& foreign_table, const std::string& primary_table,
                               const std::vector<RelationFieldSpec>& pairs) {
  std::vector<FieldPair> field_pairs;
  for (const auto& pair : pairs) field_pairs.push_back({pair.name, pair.foreign_name});
  const RowsMark before = MarkRows(foreign_table, primary_table);
  const int64_t deleted = DeleteOrphanRows(connection_, foreign_table, primary_table, field_pairs);
  // Rows written by anything but the deletion (a trigger, another table
  // being the same one) leave the result unknown.
  RowsMark expected = before;
  expected.foreign_writes += deleted;
  // In a relation of a table to itself both counts follow the same rows, so both go up. With 3
  // rows deleted each must have grown by exactly 3, or the result is not remembered.
  if (foreign_table == primary_table) expected.primary_writes += deleted;
  if (MarkRows(foreign_table, primary_table) == expected) {
    NoteNoOrphans(foreign_table, primary_table, pairs);
  }
  return deleted;
}

// A required field that the rebuilt rows would leave null keeps those nulls:
// one scan answers for every field whose fill may hold one.
void Catalog::KeepNulls(TableState& table) {
  const IndexSpec* key = PrimaryIndex(table.spec);
  std::vector<FieldSpec*> doubtful;
  std::string probe;
  for (auto& field : table.spec.fields) {
    const bool in_key = key && IndexUses(*key, field.name);
    const std::string fill = FillSql(table, field);
    field.nulls_kept = false;
    // Fields that need no probe: optional ones, key fields, which must not take nulls, and those
    // filled from a column already free of them.
    if (!field.required || in_key || table.fills_without_nulls.count(fill)) continue;
    doubtful.push_back(&field);
    // IS NULL yields 0 or 1, so the maximum is 1 if a single row is null. Over no rows the maximum
    // is NULL, which reads as 0: an empty table keeps no nulls and gets the strict column.
    probe += std::string(probe.empty() ? "" : ", ") + "max((" + fill + ") IS NULL)";
  }
  if (doubtful.empty()) return;
  auto stmt = connection_.Prepare("SELECT " + probe + " FROM " + QuoteIdentifier(table.spec.name));
  stmt.Step();
  for (size_t i = 0; i < doubtful.size(); ++i)
    doubtful[i]->nulls_kept = stmt.Int(static_cast<int>(i)) != 0;
}

// The rows that broke a relation before (a file written with foreign keys
// off) are no fault of the rebuild: only a rebuild that adds to them fails.
// Finding some, it is undone to count them in the old rows, then made again;
// a check that waits keeps the count from before the rebuild it waits after.
void Catalog::Rebuild(TableState& table) {
  // Asked before the remembered searches are dropped and before the copy, which changes the rows
  // and would make their marks differ.
  const bool keys_met = KeysKnownMet(table.spec.name);
  ForgetOrphansOf(table.spec.name);
  std::vector<std::string> waiting;
  const std::vector<std::string> checked = CheckedAfterRebuild(table, keys_met, waiting);
  // What a table broke before: kept by a check that waits, else counted in
  // the stored rows as they are before this rebuild.
  const auto broken_before = [&](const std::string& name) {
    auto known = unchecked_.find(name);
    return known != unchecked_.end() ? known->second : CountViolations({name});
  };
  std::map<std::string, Violations> still_unchecked;
  // Counted now, while the old rows are still there; once this rebuild has gone through, a later
  // check could not tell older violations from new ones.
  for (const auto& name : waiting) still_unchecked[name] = broken_before(name);
  const int64_t copied_before = rows_copied_;
  connection_.Exec("SAVEPOINT dbu_rebuild");
  try {
    ReplaceStoredTable(table);
    bool broken = false;
    for (const auto& name : checked) {
      // The quick question first: one violation in any of the tables is enough to go on to the
      // counting, and an ordinary rebuild has none.
      broken = broken || Any("PRAGMA foreign_key_check(" + QuoteIdentifier(name) + ")");
    }
    if (broken) {
      const Violations after = CountViolations(checked);
      // The old rows are back after this, so broken_before counts the state before the rebuild.
      // The copied rows of the undone attempt are taken off as well, or they would be counted
      // twice.
      connection_.Exec("ROLLBACK TO dbu_rebuild");
      rows_copied_ = copied_before;
      Violations before;
      for (const auto& name : checked) before.merge(broken_before(name));
      for (const auto& [tables, count] : after) {
        auto old = before.find(tables);
        // Compared for each pair of tables: 4 rows broken before and 4 after pass, 5 after fail,
        // and a pair not seen before counts as 0.
        if (count > (old == before.end() ? 0 : old->second)) {
          Fail(3201,
               "You can't add or change a record because a related record is required in table '" +
                   tables.second + "': the rebuild of '" + table.spec.name +
                   "' leaves records of '" + tables.first + "' without one.");
        }
      }
      // The counts allow the rebuild, which was undone above, so it is made again.
      ReplaceStoredTable(table);
    }
  } catch (const Error&) {
    // Also reached from the failure above, where the savepoint has already been rolled back once;
    // ROLLBACK TO may be repeated as long as it is not released.
    connection_.Exec("ROLLBACK TO dbu_rebuild");
    connection_.Exec("RELEASE dbu_rebuild");
    rows_copied_ = copied_before;
    throw;
  }
  connection_.Exec("RELEASE dbu_rebuild");
  // Replaced only after success: the checks just made drop out, and those that wait keep their
  // counts.
  unchecked_ = std::move(still_unchecked);
  // Follows the copy because KeepNulls has set nulls_kept there, which decides the settings and
  // triggers. SaveExtras drops the triggers of a table still flagged pending, so they are written
  // separately afterwards.
  SaveExtras(table);
  WriteOwnTriggers(table.spec);
}

void Catalog::ReplaceStoredTable(TableState& table) {
  // Must come before CreateTableSql, since a required field that keeps its nulls needs another
  // column definition.
  KeepNulls(table);
  const TableSpec& spec = table.spec;
  const std::string& name = spec.name;
  std::string temporary = "dbu_rebuild";
  for (int n = 2; Any("SELECT 1 FROM sqlite_schema WHERE name = " + QuoteLiteral(temporary) +
                      " COLLATE NOCASE");
       ++n) {
    temporary = "dbu_rebuild" + std::to_string(n);
  }
  // Dropping the old table drops its triggers with it. The file's own ones are saved as text in
  // the order they were made; ours are excluded, as they are written anew from the model.
  std::vector<std::string> triggers;
  {
    auto stmt = connection_.Prepare(
        "SELECT sql FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE"
        " AND substr(name, 1, length(?2)) <> ?2 ORDER BY rowid");
    stmt.BindText(1, name);
    stmt.BindText(2, kOwnTriggerPrefix);
    while (stmt.Step()) triggers.push_back(stmt.Text(0));
  }
  // The highest number SQLite has given out in this table, where it keeps one. The entry vanishes
  // with the old table, so it is read now.
  std::optional<int64_t> sequence;
  if (Any("SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'")) {
    auto stmt = connection_.Prepare("SELECT seq FROM sqlite_sequence WHERE name = ?1");
    stmt.BindText(1, name);
    if (stmt.Step()) sequence = stmt.Int(0);
  }
  // The keys come from the relations in the model; this is where an appended relation enters the
  // file and a deleted one leaves it.
  ExecSingle(CreateTableSql(spec, temporary, KeysOf(name)));

  std::string columns;
  std::string values;
  const FieldSpec* alias = nullptr;
  for (const auto& field : spec.fields) {
    if (IsRowidAlias(spec, field)) alias = &field;
    // A column left out of the INSERT takes the default of its new definition, so fields added
    // while pending need no fill.
    if (!table.fills.count(field.uid)) continue;
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += QuoteIdentifier(field.name);
    values += table.fills.at(field.uid);
  }
  // Rows go in in key order: the new key index is then written front to
  // back. The old rowids come along only where they are the rows' order (no
  // key), a column (an alias) or the only thing copied: out of key order
  // they would scatter the inserts over the whole table. A stored table
  // without rowid has none to bring.
  const IndexSpec* key = PrimaryIndex(spec);
  std::string order = table.stored_without_rowid ? "" : "rowid";
  if (!table.stored_without_rowid && !alias && (!key || columns.empty())) {
    columns = columns.empty() ? "rowid" : "rowid, " + columns;
    values = values.empty() ? "rowid" : "rowid, " + values;
  }
  if (key && !alias) {
    order.clear();
    for (const auto& field : key->fields) {
      // Sorts by the fill, since the key field may be converted or renamed and its new name does
      // not exist in the old table. A descending key field is copied in descending order, to match
      // its index.
      const FieldSpec* f = FindField(table.spec, field.name);
      if (!order.empty()) order += ", ";
      order += (f ? FillSql(table, *f) : "NULL") + (field.descending ? " DESC" : "");
    }
  }
  if (!columns.empty()) {
    connection_.Exec("INSERT INTO " + QuoteIdentifier(temporary) + " (" + columns + ") SELECT " +
                     values + " FROM " + QuoteIdentifier(name) +
                     (order.empty() ? "" : " ORDER BY " + order));
    rows_copied_ += connection_.Changes();
  }
  // With foreign keys enforced, SQLite would first delete the rows and act on the cascades of
  // other tables; the surrounding Change or transaction has turned that off.
  connection_.Exec("DROP TABLE " + QuoteIdentifier(name));
  // The legacy rename leaves the other tables' references to the name alone.
  connection_.Exec("PRAGMA legacy_alter_table = ON");
  try {
    connection_.Exec("ALTER TABLE " + QuoteIdentifier(temporary) + " RENAME TO " +
                     QuoteIdentifier(name));
  } catch (const Error&) {
    // The setting belongs to the connection and not to the savepoint, so a rollback would not undo
    // it; it is reset on failure too.
    connection_.Exec("PRAGMA legacy_alter_table = OFF");
    throw;
  }
  connection_.Exec("PRAGMA legacy_alter_table = OFF");
  // The new table has another row in sqlite_schema, whose rowid would otherwise give its place
  // among the tables; the setting keeps the old order.
  SystemTable(connection_).Set(kTableKind, name, kOrderSetting, std::to_string(spec.order));
  ShowSystemTable();
  for (const auto& index : spec.indexes) {
    if (!index.primary && !index.virtual_only) ExecSingle(CreateIndexSql(name, index));
  }
  for (const auto& index : spec.opaque_indexes) ExecSingle(index);
  // Replayed after the copy, so the triggers do not fire for the copied rows.
  for (const auto& trigger : triggers) ExecSingle(trigger);
  if (sequence) {
    // If 57 was given out and its row deleted, with 40 the highest left, the copy alone would set
    // the counter to 40. The maximum brings back 57, so the number is not used again.
    auto stmt =
        connection_.Prepare("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
    stmt.BindText(1, name);
    stmt.BindInt(2, *sequence);
    stmt.Step();
    // There is nothing to update if the new table has no entry, for instance after copying no
    // rows; then the saved number is inserted.
    if (connection_.Changes() == 0) {
      auto insert = connection_.Prepare("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)");
      insert.BindText(1, name);
      insert.BindInt(2, *sequence);
      insert.Step();
    }
  }
}

void Catalog::Flush(TableState& table) {
  if (!table.pending || table.dropped) return;
  Change change(*this);
  Rebuild(table);
  change.Done();
  // Cleared only after the rebuild has succeeded. If it throws, the table stays pending with its
  // fills, which still fit the stored rows.
  table.pending = false;
  table.fills.clear();
}

// A rebuild may show the system table it made: walk a copy of the list.
void Catalog::FlushAll() {
  const auto tables = tables_;
  for (const auto& table : tables) Flush(*table);
}

// ---- tables ----

void Catalog::AppendTable(TableSpec spec) {
  if (spec.name.empty()) Fail(3125, "'' isn't a valid name.");
  for (const auto& table : tables_) {
    if (SameName(table->spec.name, spec.name)) {
      Fail(3010, "Table '" + spec.name + "' already exists.");
    }
  }
  if (schema_format() < 4) {
    Fail(3310,
         "This property isn't supported for external data sources or for databases created with a "
         "previous version of the database engine.");
  }
  if (spec.fields.empty()) Fail(3264, "No field defined--cannot append TableDef or Index.");
  for (size_t i = 0; i < spec.fields.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (SameName(spec.fields[i].name, spec.fields[j].name)) {
        Fail(3191, "Can't define field '" + spec.fields[i].name + "' more than once.");
      }
    }
  }
  int primaries = 0;
  for (auto& index : spec.indexes) {
    NormaliseIndex(index);
    if (!index.primary) continue;
    if (++primaries > 1) Fail(3283, "Primary key already exists.");
    for (const auto& key_field : index.fields) {
      // Key fields are required whatever the caller said; this has to precede the making of the
      // column SQL.
      if (FieldSpec* field = FindField(spec, key_field.name)) field->required = true;
    }
  }
  for (auto& field : spec.fields) {
    field.ordinal.reset();
    if (field.default_text) ValidateExpression(*field.default_text, true, field.name);
    if (!field.validation_rule.empty())
      ValidateExpression(field.validation_rule, false, field.name);
    DeclaredType(field.type, field.size, false);
    NormaliseField(field);
  }
  const bool hidden = (spec.attributes & dbHiddenObject) != 0;
  // Only the hidden bit is taken from the caller; the system bit follows from the name.
  spec.attributes =
      (hidden ? dbHiddenObject : 0) | (IsSystemTableName(spec.name) ? dbSystemObject : 0);
  auto state = std::make_shared<TableState>();
  state->spec = std::move(spec);
  Change change(*this);
  for (auto& index : state->spec.indexes) {
    if (!index.primary) index.physical_name = FreePhysicalName(index.name, state->spec.name);
  }
  ExecSingle(CreateTableSql(state->spec, state->spec.name, {}));
  {
    auto stmt =
        connection_.Prepare("SELECT rowid FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    stmt.BindText(1, state->spec.name);
    stmt.Step();
    // The rowid in sqlite_schema grows with each table made, so it serves as the table's place in
    // the order.
    state->spec.order = stmt.Int(0);
  }
  for (const auto& index : state->spec.indexes) {
    if (!index.primary) ExecSingle(CreateIndexSql(state->spec.name, index));
  }
  tables_.push_back(state);
  try {
    if (hidden) {
      SystemTable(connection_).Set(kTableKind, state->spec.name, kHiddenSetting, "1");
      ShowSystemTable();
    }
    SaveExtras(*state);
  } catch (const Error&) {
    tables_.pop_back();
    throw;
  }
  change.Done();
}

void Catalog::DeleteTable(const std::string& name) {
  auto table = FindTable(name);
  if (!table) Fail(3265, "Item not found in this collection: table '" + name + "'.");
  for (const auto& relation : relations_) {
    // Relations that are merely stored block the deletion as well, though the file has no key for
    // them.
    if (relation->spec.table == name || relation->spec.foreign_table == name) {
      Fail(3281, "Can't delete table '" + name + "': it is used in relationship '" +
                     relation->spec.name + "'.");
    }
  }
  Change change(*this);
  connection_.Exec("DROP TABLE " + QuoteIdentifier(name));
  SystemTable system(connection_);
  // Settings are filed under the table's name, so what stayed behind would pass to a later table
  // of the same name.
  for (const char* kind : {kFieldKind, kIndexKind, kTableKind}) system.EraseObject(kind, name);
  change.Done();
  ForgetOrphansOf(name);
  table->dropped = true;
  tables_.erase(std::find(tables_.begin(), tables_.end(), table));
}

void Catalog::SetTableHidden(TableState& table, bool hidden) {
  Change change(*this);
  SystemTable system(connection_);
  if (hidden) {
    system.Set(kTableKind, table.spec.name, kHiddenSetting, "1");
    ShowSystemTable();
  } else {
    system.Erase(kTableKind, table.spec.name, kHiddenSetting);
  }
  change.Done();
  table.spec.attributes =
      hidden ? table.spec.attributes | dbHiddenObject : table.spec.attributes & ~dbHiddenObject;
}

void Catalog::RenameTable(TableState& table, const std::string& name) {
  if (name == table.spec.name) return;
  if (name.empty()) Fail(3125, "'' isn't a valid name.");
  for (const auto& other : tables_) {
    if (other.get() != &table && SameName(other->spec.name, name)) {
      Fail(3010, "Table '" + name + "' already exists.");
    }
  }
  const std::string old = table.spec.name;
  Change change(*this);
  connection_.Exec("ALTER TABLE " + QuoteIdentifier(old) + " RENAME TO " + QuoteIdentifier(name));
  SystemTable system(connection_);
  for (const char* kind : {kFieldKind, kIndexKind, kTableKind})
    system.RenameObject(kind, old, name);
  // The changed relations are kept aside and put into the model after the file has accepted the
  // rename, so a failure leaves the model's relations untouched. A relation of the table to itself
  // gets both ends renamed.
  std::vector<std::pair<RelationSpec*, RelationSpec>> renamed;
  for (const auto& relation : relations_) {
    RelationSpec changed = relation->spec;
    if (changed.table == old) changed.table = name;
    if (changed.foreign_table == old) changed.foreign_table = name;
    if (IsStoredRelation(changed)) SaveRelationSettings(connection_, changed);
    renamed.emplace_back(&relation->spec, std::move(changed));
  }
  // The name is set before the triggers are written, since their SQL takes it from the spec.
  table.spec.name = name;
  try {
    if (!table.pending) WriteOwnTriggers(table.spec);
  } catch (const Error&) {
    table.spec.name = old;
    throw;
  }
  change.Done();
  ForgetOrphansOf(old);
  ForgetOrphansOf(name);
  // A check that waits is filed under the table's name and moves along; under the old name no
  // table would be found for it and it would be dropped.
  if (auto waiting = unchecked_.extract(old)) {
    waiting.key() = name;
    unchecked_.insert(std::move(waiting));
  }
  for (auto& [spec, changed] : renamed) *spec = std::move(changed);
}

// ---- fields ----

int64_t Catalog::AppendField(TableState& table, FieldSpec field) {
  if (field.name.empty()) Fail(3125, "'' isn't a valid name.");
  if (FindFieldLike(table.spec, field.name)) {
    Fail(3191, "Can't define field '" + field.name + "' more than once.");
  }
  DeclaredType(field.type, field.size, false);
  if (field.default_text) ValidateExpression(*field.default_text, true, field.name);
  if (!field.validation_rule.empty()) ValidateExpression(field.validation_rule, false, field.name);
  NormaliseField(field);
  field.uid = next_uid_++;
  const size_t count = table.spec.fields.size();
  // With 3 fields, ordinal 1 puts the new one second; no ordinal, a negative one or 3 and above
  // puts it at the end.
  const size_t position =
      field.ordinal && *field.ordinal >= 0 && static_cast<size_t>(*field.ordinal) < count
          ? static_cast<size_t>(*field.ordinal)
          : count;
  field.ordinal.reset();
  const bool numbered = (field.attributes & dbAutoIncrField) != 0;
  Change change(*this);
  bool native = false;
  // ADD COLUMN appends at the end and can give rows no numbers, and a pending table's stored form
  // is out of date; in those cases the rebuild adds the field.
  if (!table.pending && position == count && !numbered) {
    native = TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " ADD COLUMN " +
                       ColumnSql(field, false, false, ""));
    // SQLite adds no NOT NULL column without a default to a table with rows.
    if (!native && field.required && !field.default_text) {
      field.nulls_kept = true;
      native = TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " ADD COLUMN " +
                         ColumnSql(field, false, false, ""));
      field.nulls_kept = native;
    }
  }
  const bool was_pending = table.pending;
  // Comes before the insertion: the fills recorded here must cover the stored columns alone, so
  // that the new field is recognised by having none.
  if (!native) MarkPending(table);
  table.spec.fields.insert(table.spec.fields.begin() + static_cast<std::ptrdiff_t>(position),
                           field);
  if (numbered) {
    // Existing rows are numbered from 1, in rowid order where the stored table has rowids.
    table.fills[field.uid] =
        table.stored_without_rowid ? "row_number() OVER ()" : "row_number() OVER (ORDER BY rowid)";
  }
  try {
    SaveExtras(table);
  } catch (const Error&) {
    table.spec.fields.erase(table.spec.fields.begin() + static_cast<std::ptrdiff_t>(position));
    table.fills.erase(field.uid);
    // Pending is taken back only if this call set it; earlier changes still need their rebuild.
    if (!was_pending) table.pending = false;
    throw;
  }
  change.Done();
  return field.uid;
}

void Catalog::DeleteField(TableState& table, const std::string& name) {
  FieldSpec* field = FindField(table.spec, name);
  if (!field) Fail(3265, "Item not found in this collection: field '" + name + "'.");
  for (const auto& index : table.spec.indexes) {
    if (IndexUses(index, name)) {
      Fail(3280, "Can't delete a field that is part of an index or is needed by the system: '" +
                     name + "' is in index '" + index.name + "'.");
    }
  }
  for (const auto& relation : relations_) {
    for (const auto& pair : relation->spec.fields) {
      if ((relation->spec.table == table.spec.name && pair.name == name) ||
          (relation->spec.foreign_table == table.spec.name && pair.foreign_name == name)) {
        Fail(3280, "Can't delete a field that is part of an index or is needed by the system: '" +
                       name + "' is in relationship '" + relation->spec.name + "'.");
      }
    }
  }
  // The uid outlasts what follows; it finds the field again for the erasure and drops its fill.
  const int64_t uid = field->uid;
  Change change(*this);
  bool native = false;
  if (!table.pending) {
    // SQLite drops no column that a trigger names; ours come back after.
    DropOwnTriggers(table.spec.name);
    native = TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " DROP COLUMN " +
                       QuoteIdentifier(name));
  }
  if (!native) MarkPending(table);
  auto it = std::find_if(table.spec.fields.begin(), table.spec.fields.end(),
                         [&](const FieldSpec& f) { return f.uid == uid; });
  table.spec.fields.erase(it);
  table.fills.erase(uid);
  SaveExtras(table);
  change.Done();
}

void Catalog::RenameField(TableState& table, int64_t uid, const std::string& name) {
  FieldSpec* field = nullptr;
  for (auto& f : table.spec.fields) {
    if (f.uid == uid) field = &f;
  }
  if (!field || field->name == name) return;
  if (name.empty()) Fail(3125, "'' isn't a valid name.");
  // The field itself may match when only the case changes, as from price to Price; comparing uids
  // lets that through.
  if (FieldSpec* other = FindFieldLike(table.spec, name); other && other->uid != uid) {
    Fail(3191, "Can't define field '" + name + "' more than once.");
  }
  const std::string old = field->name;
  Change change(*this);
  bool native = false;
  if (!table.pending) {
    native = TryNative("ALTER TABLE " + QuoteIdentifier(table.spec.name) + " RENAME COLUMN " +
                       QuoteIdentifier(old) + " TO " + QuoteIdentifier(name));
  }
  if (!native) {
    MarkPending(table);
    // SQLite renames the column in the texts it keeps; the pending ones are ours to rename.
    for (auto& f : table.spec.fields) {
      if (!f.validation_rule.empty()) {
        f.validation_rule = RenameColumnReferences(f.validation_rule, old, name);
      }
    }
    for (auto* texts :
         {&table.spec.table_checks, &table.spec.generated_columns, &table.spec.opaque_indexes}) {
      for (auto& text : *texts) text = RenameColumnReferences(text, old, name, true);
    }
  }
  // The fills stay as they are: they name stored columns, which a rename of a pending table does
  // not touch.
  field->name = name;
  for (auto& index : table.spec.indexes) {
    for (auto& f : index.fields) {
      if (f.name == old) f.name = name;
    }
  }
  for (const auto& relation : relations_) {
    for (auto& pair : relation->spec.fields) {
      // Both ends are tested separately, because a relation may join the table to itself.
      if (relation->spec.table == table.spec.name && pair.name == old) pair.name = name;
      if (relation->spec.foreign_table == table.spec.name && pair.foreign_name == old) {
        pair.foreign_name = name;
      }
    }
    if (IsStoredRelation(relation->spec)) SaveRelationSettings(connection_, relation->spec);
  }
  // SQLite has rewritten the rules and other texts that mention the column, so they are read back
  // from the file. This needs the names set above.
  if (native) RefreshFromFile(table);
  SaveExtras(table);
  change.Done();
}

void Catalog::ChangeField(TableState& table, const FieldSpec& changed) {
  FieldSpec* field = nullptr;
  for (auto& f : table.spec.fields) {
    if (f.uid == changed.uid) field = &f;
  }
  if (!field) Fail(3265, "Item not found in this collection: field '" + changed.name + "'.");
  if (changed.default_text) ValidateExpression(*changed.default_text, true, field->name);
  if (!changed.validation_rule.empty()) {
    ValidateExpression(changed.validation_rule, false, field->name);
  }
  const IndexSpec* key = PrimaryIndex(table.spec);
  if (!changed.required && field->required && key && IndexUses(*key, field->name)) {
    Fail(3057,
         "Required can't be cleared on field '" + field->name + "': it is in the primary key.");
  }
  // Looks at the rows as the model shows them, so a pending copy into this field counts as its
  // value.
  if (changed.required && !field->required &&
      Any("SELECT 1 FROM " + RowSource(table) + " WHERE " + QuoteIdentifier(field->name) +
          " IS NULL LIMIT 1")) {
    Fail(3057, "Required can't be set on field '" + field->name +
                   "': existing records hold no value in it.");
  }
  if (changed.required == field->required && changed.default_text == field->default_text &&
      changed.validation_rule == field->validation_rule &&
      changed.validation_text == field->validation_text &&
      changed.allow_zero_length == field->allow_zero_length) {
    return;
  }
  Change change(*this);
  // A validation text by itself goes to the system table and needs no rebuild, unless the field
  // has a rule.
  const bool constraint_change =
      changed.required != field->required || changed.default_text != field->default_text ||
      changed.validation_rule != field->validation_rule ||
      changed.allow_zero_length != field->allow_zero_length || !field->validation_rule.empty();
  if (constraint_change) MarkPending(table);
  field->required = changed.required;
  field->default_text = changed.default_text;
  field->validation_rule = changed.validation_rule;
  field->validation_text = changed.validation_text;
  field->allow_zero_length = changed.allow_zero_length;
  SaveExtras(table);
  change.Done();
}

void Catalog::MoveField(TableState& table, int64_t uid, int16_t position) {
  auto& fields = table.spec.fields;
  auto it =
      std::find_if(fields.begin(), fields.end(), [&](const FieldSpec& f) { return f.uid == uid; });
  if (it == fields.end()) return;
  const auto from = static_cast<size_t>(it - fields.begin());
  // Position is the place after the move: moving the first of A, B, C, D to 2 gives B, C, A, D.
  // Values outside the list are held to its ends, so -1 means 0 and 9 means 3.
  const size_t to =
      std::min(static_cast<size_t>(std::max<int16_t>(position, 0)), fields.size() - 1);
  if (from == to) return;
  // Nothing is written now; the copy at the rebuild puts the columns in the new order.
  MarkPending(table);
  FieldSpec moved = std::move(*it);
  fields.erase(it);
  fields.insert(fields.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

int64_t Catalog::CopyColumns(TableState& table, const std::vector<Copy>& copies) {
  MarkPending(table);
  // The fills are collected first and assigned together, so each copy reads the values from before
  // the call: a to b and b to a in one call swap them. An error for an unknown field also leaves
  // the fills untouched.
  std::vector<std::pair<int64_t, std::string>> fills;
  for (const auto& copy : copies) {
    const FieldSpec* source = nullptr;
    const FieldSpec* target = nullptr;
    for (const auto& field : table.spec.fields) {
      if (field.uid == copy.source_uid) source = &field;
      if (field.uid == copy.target_uid) target = &field;
    }
    if (!source || !target) Fail(3265, "Item not found in this collection: a field of the copy.");
    // An auto-increment field keeps its own numbers.
    if (target->attributes & dbAutoIncrField) continue;
    // Wraps whatever fills the source at present, so a copy from a field that was itself copied
    // converts the converted value.
    const std::string fill = std::string(kConvertFunction) + "(" + FillSql(table, *source) + ", " +
                             std::to_string(target->type) + ", " + std::to_string(target->size) +
                             ", " + (target->allow_zero_length ? "1" : "0") + ")";
    fills.emplace_back(target->uid, fill);
  }
  // The values are converted once, by the table's rebuild; only the row
  // count is needed now.
  auto stmt = connection_.Prepare("SELECT count(*) FROM " + QuoteIdentifier(table.spec.name));
  stmt.Step();
  for (auto& [uid, fill] : fills) table.fills[uid] = std::move(fill);
  return stmt.Int(0);
}

// ---- indexes ----

int64_t Catalog::AppendIndex(TableState& table, IndexSpec index) {
  if (index.name.empty()) Fail(3125, "'' isn't a valid name.");
  for (const auto& other : table.spec.indexes) {
    if (SameName(other.name, index.name)) Fail(3284, "Index '" + index.name + "' already exists.");
  }
  if (index.fields.empty()) Fail(3264, "No field defined--cannot append TableDef or Index.");
  for (size_t i = 0; i < index.fields.size(); ++i) {
    if (!FindField(table.spec, index.fields[i].name)) {
      Fail(3265, "Item not found in this collection: field '" + index.fields[i].name +
                     "' of index '" + index.name + "'.");
    }
    for (size_t j = 0; j < i; ++j) {
      if (index.fields[i].name == index.fields[j].name) {
        Fail(3191, "Can't define field '" + index.fields[i].name + "' more than once.");
      }
    }
  }
  if (index.primary && PrimaryIndex(table.spec)) Fail(3283, "Primary key already exists.");
  NormaliseIndex(index);
  const std::string source = RowSource(table);
  // A required index refuses nulls as the primary key does. RowSource makes the search cover
  // pending values as well.
  if ((index.primary || index.required) &&
      Any("SELECT 1 FROM " + source + " WHERE " + NullTest(index.fields, " IS NULL", " OR ") +
          " LIMIT 1")) {
    Fail(3058, "Index or primary key '" + index.name + "' of table '" + table.spec.name +
                   "' can't contain a Null value.");
  }
  const auto duplicates = [&] {
    Fail(3022,
         "The changes you requested to the table '" + table.spec.name +
             "' were not successful because they would create duplicate values in the index '" +
             index.name + "'.");
  };
  index.uid = next_uid_++;
  const bool was_pending = table.pending;
  // A new key is made by the table's rebuild, which sorts the rows for it
  // anyway: rebuilding now makes that sort the search for duplicates. Rows
  // that wait for other changes may fail the rebuild for one of those, an
  // error that belongs to a later call: then the key waits with them,
  // searched for duplicates on its own.
  if (index.primary) {
    try {
      AddIndex(table, index, true);
      return index.uid;
    } catch (const Error& error) {
      // If the table was settled, the failure is the key's own. If it was pending, the error is
      // left for the later rebuild and the code goes on to search for duplicates and add the key
      // without rebuilding.
      if (!was_pending) {
        if (error.number() == 3022) duplicates();
        throw;
      }
    }
  }
  // Another unique index over stored rows is its own search, made natively.
  if (index.unique && was_pending &&
      Any("SELECT 1 FROM " + source + " WHERE " + NullTest(index.fields, " IS NOT NULL", " AND ") +
          " GROUP BY " + ColumnNames(index.fields) + " HAVING count(*) > 1 LIMIT 1")) {
    duplicates();
  }
  try {
    AddIndex(table, index, false);
  } catch (const Error& error) {
    // Here CREATE UNIQUE INDEX did the search over the stored rows; its error is restated with the
    // names of the table and the index.
    if (error.number() == 3022 && index.unique && !was_pending) duplicates();
    throw;
  }
  return index.uid;
}

void Catalog::AddIndex(TableState& table, IndexSpec& index, bool rebuild) {
  // A whole copy, because the key makes fields required and a rebuild may alter nulls_kept; the
  // failure path puts all of it back.
  const TableSpec before = table.spec;
  const bool was_pending = table.pending;
  const int64_t copied_before = rows_copied_;
  Change change(*this);
  try {
    if (index.primary) {
      // Marked before the fields become required: otherwise their columns would be recorded as
      // free of nulls, although the stored table does not ensure it.
      MarkPending(table);
      for (const auto& key_field : index.fields)
        FindField(table.spec, key_field.name)->required = true;
    } else {
      // Chosen before the index joins the spec, or the search for a free name would find the index
      // itself.
      index.physical_name = FreePhysicalName(index.name, table.spec.name);
      if (!table.pending) ExecSingle(CreateIndexSql(table.spec.name, index));
    }
    table.spec.indexes.push_back(index);
    SaveExtras(table);
    if (rebuild) {
      Rebuild(table);
      table.pending = false;
      table.fills.clear();
    }
  } catch (const Error&) {
    table.spec = before;
    table.pending = was_pending;
    if (!was_pending) table.fills.clear();
    rows_copied_ = copied_before;
    throw;
  }
  change.Done();
}

void Catalog::AppendIndexField(TableState& table, int64_t uid, const IndexFieldSpec& field) {
  IndexSpec* index = nullptr;
  for (auto& i : table.spec.indexes) {
    if (i.uid == uid) index = &i;
  }
  if (!index)
    Fail(3420, "Object invalid or no longer set: an index of table '" + table.spec.name + "'.");
  if (index->foreign) {
    Fail(3281, "Can't change index '" + index->name + "': it is used in relationship '" +
                   index->name + "'.");
  }
  FieldSpec* column = FindField(table.spec, field.name);
  if (!column) {
    Fail(3265, "Item not found in this collection: field '" + field.name + "' of index '" +
                   index->name + "'.");
  }
  if (IndexUses(*index, field.name))
    Fail(3191, "Can't define field '" + field.name + "' more than once.");
  if ((index->primary || index->required) &&
      Any("SELECT 1 FROM " + RowSource(table) + " WHERE " + QuoteIdentifier(field.name) +
          " IS NULL LIMIT 1")) {
    Fail(3058, "Index or primary key '" + index->name + "' of table '" + table.spec.name +
                   "' can't contain a Null value.");
  }
  Change change(*this);
  const IndexSpec before = *index;
  const bool was_required = column->required;
  index->fields.push_back(field);
  try {
    // Such an index is part of the table's definition and SQLite will not drop it by itself, so
    // the table has to be rebuilt. Any other is dropped and made again with the added field, under
    // the same physical name.
    if (index->primary || index->from_constraint) {
      if (index->primary) column->required = true;
      MarkPending(table);
    } else if (!table.pending) {
      connection_.Exec("DROP INDEX " + QuoteIdentifier(before.physical_name.empty()
                                                           ? before.name
                                                           : before.physical_name));
      ExecSingle(CreateIndexSql(table.spec.name, *index));
    }
    SaveExtras(table);
  } catch (const Error&) {
    *index = before;
    column->required = was_required;
    throw;
  }
  change.Done();
}

void Catalog::DeleteIndex(TableState& table, const std::string& name) {
  IndexSpec* index = FindIndex(table.spec, name);
  if (!index) Fail(3265, "Item not found in this collection: index '" + name + "'.");
  for (const auto& relation : relations_) {
    const RelationSpec& r = relation->spec;
    // The index that a relation brought along has the relation's name and goes with it, in
    // DeleteRelation.
    if (index->foreign && r.name == name && r.foreign_table == table.spec.name) {
      Fail(3281,
           "Can't delete this index or table. It is either the current index or is used in a "
           "relationship: '" +
               r.name + "'.");
    }
    std::set<std::string> referenced;
    for (const auto& pair : r.fields) referenced.insert(pair.name);
    // A relation needs a unique index over exactly the fields it refers to, in whatever order. An
    // index over a, b is therefore held by a relation to b, a, but not by one to a alone.
    if (r.table == table.spec.name && index->unique && NameSet(index->fields) == referenced) {
      Fail(3303, "Can't delete or change index '" + name + "': it is used in relationship '" +
                     r.name + "'.");
    }
  }
  const int64_t uid = index->uid;
  Change change(*this);
  if (index->primary || index->from_constraint) {
    // Comes before without_rowid is cleared, so that the form the rows are stored in is still
    // recorded: the copy must not ask such a table for rowids.
    MarkPending(table);
    // A table without a key cannot be WITHOUT ROWID: it keeps its rows under new rowids.
    if (index->primary) table.spec.without_rowid = false;
  } else if (!table.pending && !index->virtual_only) {
    connection_.Exec("DROP INDEX " + QuoteIdentifier(index->physical_name.empty()
                                                         ? index->name
                                                         : index->physical_name));
  }
  auto& indexes = table.spec.indexes;
  indexes.erase(std::find_if(indexes.begin(), indexes.end(),
                             [&](const IndexSpec& i) { return i.uid == uid; }));
  SaveExtras(table);
  change.Done();
}

// ---- relations ----

void Catalog::AppendRelation(RelationSpec relation) {
  if (relation.name.empty()) Fail(3125, "'' isn't a valid name.");
  for (const auto& other : relations_) {
    if (SameName(other->spec.name, relation.name)) {
      Fail(3012, "Object '" + relation.name + "' already exists.");
    }
  }
  auto primary = FindTable(relation.table);
  auto foreign = FindTable(relation.foreign_table);
  if (!primary)
    Fail(3011, "The database engine could not find the object '" + relation.table + "'.");
  if (!foreign)
    Fail(3011, "The database engine could not find the object '" + relation.foreign_table + "'.");
  if (relation.fields.empty()) Fail(3366, "Can't append a relation with no fields defined.");
  std::vector<IndexFieldSpec> referenced;
  std::vector<IndexFieldSpec> own;
  for (const auto& pair : relation.fields) {
    const FieldSpec* p = FindField(primary->spec, pair.name);
    const FieldSpec* f = FindField(foreign->spec, pair.foreign_name);
    if (!p || !f) {
      Fail(3265, "Item not found in this collection: field '" +
                     (p ? pair.foreign_name : pair.name) + "' of relation '" + relation.name +
                     "'.");
    }
    if (p->type != f->type) {
      Fail(3368, "Relationship must be on the same number of fields with the same data types.");
    }
    referenced.push_back({pair.name, false});
    own.push_back({pair.foreign_name, false});
  }
  relation.uid = next_uid_++;
  if (IsStoredRelation(relation)) {
    // Not enforced: no key, no index, no rule for the records to meet.
    Change change(*this);
    SaveRelationSettings(connection_, relation);
    ShowSystemTable();
    relations_.push_back(std::make_shared<RelationState>(RelationState{std::move(relation)}));
    change.Done();
    return;
  }
  // The relation will add an index of its own name to the foreign table; the name must be free in
  // the primary table as well.
  for (const auto* table : {primary.get(), foreign.get()}) {
    for (const auto& index : table->spec.indexes) {
      if (SameName(index.name, relation.name)) {
        Fail(3284,
             "Index '" + relation.name + "' already exists in table '" + table->spec.name + "'.");
      }
    }
  }
  bool unique_found = false;
  for (const auto& index : primary->spec.indexes) {
    // An index that ignores nulls does not count, even if it is unique over the right fields.
    unique_found = unique_found || (index.unique && !index.ignore_nulls &&
                                    NameSet(index.fields) == NameSet(referenced));
  }
  if (!unique_found) {
    Fail(3609, "No unique index found for the referenced field of the primary table '" +
                   relation.table + "'.");
  }
  std::string match;
  for (const auto& pair : relation.fields) {
    if (!match.empty()) match += " AND ";
    match += "p." + QuoteIdentifier(pair.name) + " = f." + QuoteIdentifier(pair.foreign_name);
  }
  // Rows just cleared of their orphans need no second search.
  if (!KnownWithoutOrphans(relation.foreign_table, relation.table, relation.fields) &&
      Any("SELECT 1 FROM " + RowSource(*foreign) + " AS f WHERE " +
          NullTest(own, " IS NOT NULL", " AND ").insert(0, "") + " AND NOT EXISTS (SELECT 1 FROM " +
          RowSource(*primary) + " AS p WHERE " + match + ") LIMIT 1")) {
    Fail(3201, "You can't add or change a record because a related record is required in table '" +
                   relation.table + "': records of '" + relation.foreign_table +
                   "' break relation '" + relation.name + "'.");
  }
  IndexSpec index;
  index.uid = next_uid_++;
  index.name = relation.name;
  index.foreign = true;
  index.unique = (relation.attributes & dbRelationUnique) != 0;
  index.fields = own;
  Change change(*this);
  index.physical_name = FreePhysicalName(index.name, foreign->spec.name);
  // The key becomes part of the foreign table's SQL at its rebuild; until then the relation and
  // its index stand in the model only.
  MarkPending(*foreign);
  foreign->spec.indexes.push_back(index);
  auto state = std::make_shared<RelationState>();
  state->spec = std::move(relation);
  relations_.push_back(state);
  // The relation and the index were each added last, so on failure taking off the last element
  // removes just these.
  try {
    SaveExtras(*foreign);
    if (SaveRelationSettings(connection_, state->spec)) ShowSystemTable();
  } catch (const Error&) {
    relations_.pop_back();
    foreign->spec.indexes.pop_back();
    throw;
  }
  change.Done();
  // The rebuild need not search again for what was just searched.
  NoteNoOrphans(state->spec.foreign_table, state->spec.table, state->spec.fields);
}

void Catalog::DeleteRelation(const std::string& name) {
  auto relation = FindRelation(name);
  if (!relation) Fail(3265, "Item not found in this collection: relation '" + name + "'.");
  auto foreign = FindTable(relation->spec.foreign_table);
  Change change(*this);
  EraseRelationSettings(connection_, name);
  if (foreign && !IsStoredRelation(relation->spec)) {
    MarkPending(*foreign);
    auto& indexes = foreign->spec.indexes;
    // Matched by name and by the foreign flag, so an index that is not the relation's own stays.
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(),
                                 [&](const IndexSpec& i) { return i.foreign && i.name == name; }),
                  indexes.end());
    SaveExtras(*foreign);
  }
  change.Done();
  relation->dropped = true;
  // The relation leaves the list before the flush, since the rebuild takes the table's keys from
  // that list and would write the deleted one again.
  relations_.erase(std::find(relations_.begin(), relations_.end(), relation));
  // Outside the run's transaction SQLite enforces the stored keys on every
  // statement (and acts on their cascades): the deleted one goes now.
  if (foreign && !in_transaction_) Flush(*foreign);
}

}  // namespace dbupdate::dao
