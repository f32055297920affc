/*
 * Stores what a table's own SQL does not carry: settings of fields and indexes in the system
 * table, and the triggers that number fields or refuse nulls. Save erases and rewrites the
 * settings, then drops, creates or postpones the triggers depending on whether the table waits for
 * a rebuild. The layer's triggers are told from other people's by their name prefix alone, and
 * both kinds are read through TriggerQuery.
 */
#include "dao/catalog/table_extras.h"

#include "dao/catalog/catalog.h"
#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_reader.h"
#include "dao/catalog/schema_sql.h"
#include "dao/model/objects.h"
#include "dao/storage/system_table.h"

namespace dbupdate::dao {

// With untriggered true the caller vouches that the file holds no own triggers for this table, as
// for one just created, and the search for them is skipped.
void TableExtras::Save(TableState& table, bool untriggered) {
  SystemTable system(catalog_.connection_);
  const std::string& name = table.spec.name;
  // Erased first, so a setting that no longer applies does not outlive the change. Settings of the
  // table itself, such as hidden, are not touched.
  system.EraseObject(kFieldKind, name);
  system.EraseObject(kIndexKind, name);
  // Two separate calls rather than one condition: joined by ||, a write of field settings would
  // skip the index settings.
  const bool wrote_fields = SaveFieldSettings(table.spec);
  const bool wrote_indexes = SaveIndexSettings(table.spec);
  if (wrote_fields || wrote_indexes) catalog_.loader_.ShowSystemTable();
  // A pending table gets its triggers back at the rebuild, over its new columns.
  if (table.pending) {
    if (!untriggered && !table.own_triggers_dropped) DropOwnTriggers(name);
    // Remembered so that further changes before the rebuild do not search for the triggers again.
    table.own_triggers_dropped = true;
  } else if (untriggered) {
    CreateOwnTriggers(table.spec);
  } else {
    WriteOwnTriggers(table.spec);
  }
}

bool TableExtras::SaveFieldSettings(const TableSpec& table) {
  SystemTable system(catalog_.connection_);
  bool wrote = false;
  for (const auto& field : table.fields) {
    if (NumbersItself(table, field)) {
      system.Set(kFieldKind, table.name, std::string(kAutoIncrementSetting) + ":" + field.name,
                 "1");
      wrote = true;
    }
    if (field.required && field.nulls_kept) {
      system.Set(kFieldKind, table.name, std::string(kRequiredSetting) + ":" + field.name, "1");
      wrote = true;
    }
    // The text is stored here only for a field without a rule.
    if (field.validation_rule.empty() && !field.validation_text.empty()) {
      system.Set(kFieldKind, table.name, std::string(kValidationTextSetting) + ":" + field.name,
                 field.validation_text);
      wrote = true;
    }
  }
  return wrote;
}

bool TableExtras::SaveIndexSettings(const TableSpec& table) {
  SystemTable system(catalog_.connection_);
  bool wrote = false;
  for (const auto& index : table.indexes) {
    if (index.required && !index.primary) {
      system.Set(kIndexKind, table.name, std::string(kRequiredSetting) + ":" + index.name, "1");
      wrote = true;
    }
    // Filed under the physical name with the model's name as value, so an index found in the file
    // leads back to the name the model shows.
    if (!index.physical_name.empty()) {
      system.Set(kIndexKind, table.name, std::string(kNameSetting) + ":" + index.physical_name,
                 index.name);
      wrote = true;
    }
  }
  return wrote;
}

void TableExtras::WriteOwnTriggers(const TableSpec& table) {
  DropOwnTriggers(table.name);
  CreateOwnTriggers(table);
}

// Must test the same conditions as CreateOwnTriggers: a case added to one alone would leave a
// table unmarked, or marked for nothing.
bool TableExtras::NeedsOwnTriggers(const TableSpec& table) {
  for (const auto& field : table.fields) {
    if (NumbersItself(table, field) || (field.required && field.nulls_kept)) return true;
  }
  return false;
}

// A rowid alias is left out because SQLite numbers an INTEGER PRIMARY KEY by itself.
bool TableExtras::NumbersItself(const TableSpec& table, const FieldSpec& field) {
  return (field.attributes & dbAutoIncrField) && !IsRowidAlias(table, field);
}

void TableExtras::CreateOwnTriggers(const TableSpec& table) {
  for (const auto& field : table.fields) {
    if (NumbersItself(table, field)) catalog_.ExecSingle(AutoNumberTriggerSql(table, field));
    if (field.required && field.nulls_kept) {
      // A SQLite trigger fires on one kind of event, so inserts and updates each need their own.
      for (const bool update : {false, true}) {
        catalog_.ExecSingle(RequiredTriggerSql(table, field, update));
      }
    }
  }
}

// The prefix test yields 1 or 0 and is compared with own, so one query serves both kinds: a name
// starting with the prefix gives 1 and is returned only when own is true. The columns go into the
// SQL as written, since a column list cannot be bound.
Statement TableExtras::TriggerQuery(const std::string& table, const std::string& columns,
                                    bool own) const {
  auto stmt =
      catalog_.connection_.Prepare("SELECT " + columns +
                                   " FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = ?1"
                                   " COLLATE NOCASE AND (substr(name, 1, length(?2)) = ?2) = ?3"
                                   " ORDER BY rowid");
  stmt.BindText(1, table);
  stmt.BindText(2, kOwnTriggerPrefix);
  stmt.BindInt(3, own ? 1 : 0);
  return stmt;
}

std::vector<std::string> TableExtras::Triggers(const std::string& table, const char* column,
                                               bool own) const {
  auto stmt = TriggerQuery(table, column, own);
  std::vector<std::string> values;
  while (stmt.Step()) values.push_back(stmt.Text(0));
  return values;
}

std::vector<std::pair<std::string, std::string>> TableExtras::WritersTriggers(
    const std::string& table) const {
  auto stmt = TriggerQuery(table, "name, sql", false);
  std::vector<std::pair<std::string, std::string>> triggers;
  while (stmt.Step()) triggers.emplace_back(stmt.Text(0), stmt.Text(1));
  return triggers;
}

void TableExtras::DropOwnTriggers(const std::string& table) {
  // The names are collected before the first drop, so no query is still reading sqlite_schema
  // while its rows are removed.
  for (const auto& name : Triggers(table, "name", true)) {
    catalog_.connection_.Exec("DROP TRIGGER " + QuoteIdentifier(name));
  }
}

}  // namespace dbupdate::dao
