// The pending form of a table: its fills, the settings and triggers kept
// beside it, and the model brought back in line with the file.
#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/relation_store.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/convert/type_map.h"
#include "dao/model/objects.h"
#include "dao/storage/system_table.h"

namespace dbupdate::dao {

// Starts the wait for a rebuild: each field's fill is the SQL that yields its value from the
// stored row, at first just its column's quoted name. A second call returns at once, because
// starting over would lose fills that were changed since.
void Catalog::MarkPending(TableState& table) {
  if (table.pending) return;
  table.fills.clear();
  table.fills_without_nulls.clear();
  // As written: WITHOUT ROWID takes effect only with a key.
  table.stored_without_rowid = table.spec.without_rowid && PrimaryIndex(table.spec);
  table.stored_columns.clear();
  table.own_columns.clear();
  const IndexSpec* key = PrimaryIndex(table.spec);
  for (const auto& field : table.spec.fields) {
    // The uid is the key, so a later rename in the model still reads the stored column: after a
    // becomes b the fill is still "a", and RowSource selects "a" AS "b".
    table.fills[field.uid] = QuoteIdentifier(field.name);
    table.stored_columns[table.fills[field.uid]] = field.name;
    table.own_columns[field.uid] = table.fills[field.uid];
    const bool in_key = key && IndexUses(*key, field.name);
    // These fills are taken to yield no null, which spares KeepNulls a look at the rows. A
    // required field that kept its nulls may still hold some and stays out.
    if (in_key || (field.required && !field.nulls_kept)) {
      table.fills_without_nulls.insert(table.fills[field.uid]);
    }
  }
  table.pending = true;
}

// A field with no fill was added after the table became pending, so its value is the default, in
// brackets to stay one expression, or NULL.
std::string Catalog::FillSql(const TableState& table, const FieldSpec& field) const {
  auto it = table.fills.find(field.uid);
  if (it != table.fills.end()) return it->second;
  return field.default_text ? "(" + *field.default_text + ")" : "NULL";
}

// Gives the text to put after FROM so that a query sees the rows as the model shows them. A
// pending table becomes a subquery over its stored columns; AppendRelation searches for orphans
// through it without a rebuild first.
std::string Catalog::RowSource(const TableState& table) const {
  if (!table.pending) return QuoteIdentifier(table.spec.name);
  std::string sql = "(SELECT ";
  bool first = true;
  for (const auto& field : table.spec.fields) {
    if (!first) sql += ", ";
    first = false;
    sql += FillSql(table, field) + " AS " + QuoteIdentifier(field.name);
  }
  // SQL needs at least one result column, even for a table left with no fields.
  if (first) sql += "NULL";
  return sql + " FROM " + QuoteIdentifier(table.spec.name) + ")";
}

// The pointers lead into the states held by relations_ and last as long as those do. Relations
// kept only as settings are left out, since no key is written for them.
std::vector<const RelationSpec*> Catalog::KeysOf(const std::string& table) const {
  std::vector<const RelationSpec*> keys;
  for (const auto& relation : relations_) {
    if (relation->spec.foreign_table == table && !IsStoredRelation(relation->spec)) {
      keys.push_back(&relation->spec);
    }
  }
  return keys;
}

// An empty result means the index can bear its own name in the file. Otherwise the table's name is
// added, then a number: with byx taken, an index byx of keep becomes "byx (keep)", and "byx (keep)
// 2" if that is taken too.
std::string Catalog::FreePhysicalName(const std::string& name, const std::string& table) const {
  auto taken = [&](const std::string& candidate) {
    auto stmt = connection_.Prepare("SELECT 1 FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    stmt.BindText(1, candidate);
    if (stmt.Step()) return true;
    // The file alone does not tell: tables and indexes of the model may still wait to be written.
    // Primary and virtual-only indexes get no CREATE INDEX under their name, so they block
    // nothing.
    for (const auto& t : tables_) {
      if (SameName(t->spec.name, candidate)) return true;
      for (const auto& index : t->spec.indexes) {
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

// Erases the table's field and index settings before writing them, so none outlives a field or
// index that was deleted or renamed.
void Catalog::SaveExtras(const TableState& table) {
  SystemTable system(connection_);
  const std::string& name = table.spec.name;
  system.EraseObject(kFieldKind, name);
  system.EraseObject(kIndexKind, name);
  bool wrote = false;
  for (const auto& field : table.spec.fields) {
    // A rowid alias is numbered by SQLite itself; any other counting field needs this setting and
    // a trigger.
    if ((field.attributes & dbAutoIncrField) && !IsRowidAlias(table.spec, field)) {
      system.Set(kFieldKind, name, std::string(kAutoIncrementSetting) + ":" + field.name, "1");
      wrote = true;
    }
    if (field.required && field.nulls_kept) {
      system.Set(kFieldKind, name, std::string(kRequiredSetting) + ":" + field.name, "1");
      wrote = true;
    }
    // With a rule the text travels as the name of its constraint; alone it has no such place.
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
    // Rebuild calls this while the flag is still set and writes the triggers itself afterwards.
    DropOwnTriggers(name);
  } else {
    WriteOwnTriggers(table.spec);
  }
}

void Catalog::WriteOwnTriggers(const TableSpec& table) {
  DropOwnTriggers(table.name);
  for (const auto& field : table.fields) {
    if ((field.attributes & dbAutoIncrField) && !IsRowidAlias(table, field)) {
      ExecSingle(AutoNumberTriggerSql(table, field));
    }
    if (field.required && field.nulls_kept) {
      // One trigger guards inserts, the other updates; NOT NULL could not stand over the nulls
      // already stored.
      for (const bool update : {false, true}) ExecSingle(RequiredTriggerSql(table, field, update));
    }
  }
}

// The column is pasted into the SQL, so callers pass a plain column name. The order by rowid gives
// the name list and the sql list the same sequence, which lets ReplaceStoredTable pair them by
// position.
std::vector<std::string> Catalog::Triggers(const std::string& table, const char* column, bool own) {
  auto stmt = connection_.Prepare(std::string("SELECT ") + column +
                                  " FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1"
                                  " COLLATE NOCASE AND (substr(name, 1, length(?2)) = ?2) = ?3"
                                  " ORDER BY rowid");
  stmt.BindText(1, table);
  stmt.BindText(2, kOwnTriggerPrefix);
  stmt.BindInt(3, own ? 1 : 0);
  std::vector<std::string> values;
  while (stmt.Step()) values.push_back(stmt.Text(0));
  return values;
}

void Catalog::DropOwnTriggers(const std::string& table) {
  for (const auto& name : Triggers(table, "name", true)) {
    connection_.Exec("DROP TRIGGER " + QuoteIdentifier(name));
  }
}

// Our system table, made on first use, is a table of the file like any other.
void Catalog::ShowSystemTable() {
  if (FindTable(kSystemTable)) return;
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

int64_t Catalog::CopyColumns(TableState& table, const std::vector<Copy>& copies) {
  MarkPending(table);
  // Collected first and applied last, so each copy reads its source as it was before the call and
  // a failure changes no fill. Swapping a and b thus gives b the old a and a the old b.
  std::vector<std::pair<int64_t, std::string>> fills;
  for (const auto& copy : copies) {
    const FieldSpec* source = nullptr;
    FieldSpec* target = nullptr;
    for (auto& field : table.spec.fields) {
      if (field.uid == copy.source_uid) source = &field;
      if (field.uid == copy.target_uid) target = &field;
    }
    if (!source || !target) Fail(3265, "Item not found in this collection: a field of the copy.");
    if (target->attributes & dbAutoIncrField) continue;
    fills.emplace_back(target->uid, CopyFill(table, *source, *target));
  }
  // The values are converted once, by the table's rebuild; only the row
  // count is needed now.
  auto stmt = connection_.Prepare("SELECT count(*) FROM " + QuoteIdentifier(table.spec.name));
  stmt.Step();
  for (auto& [uid, fill] : fills) table.fills[uid] = std::move(fill);
  return stmt.Int(0);
}

// A field whose type stays takes every value as it is stored; only a change
// of type converts. A column that would store the same values otherwise
// (TEXT and MEMO are both memo fields) keeps the source's declaration.
std::string Catalog::CopyFill(const TableState& table, const FieldSpec& source,
                              FieldSpec& target) const {
  // The source's fill may already be an expression, so one copy can build on an earlier one.
  const std::string value = FillSql(table, source);
  if (source.type == target.type && source.size == target.size) {
    if (StorageOf(TypeWordsOf(target)) != StorageOf(TypeWordsOf(source))) {
      target.declared_type = source.declared_type;
    }
    // The target takes no empty string, so '' becomes NULL and other text passes.
    if (IsTextType(target.type) && !target.allow_zero_length) return "nullif(" + value + ", '')";
    return value;
  }
  // The target's uid and the stored row's rowid name each value a conversion loses.
  return std::string(kConvertFunction) + "(" + value + ", " + std::to_string(target.type) + ", " +
         std::to_string(target.size) + ", " + (target.allow_zero_length ? "1" : "0") + ", " +
         (IsDateOnly(TypeWordsOf(target)) ? "1" : "0") + ", " + std::to_string(target.uid) + ", " +
         (table.stored_without_rowid ? "NULL" : "rowid") + ")";
}

}  // namespace dbupdate::dao
