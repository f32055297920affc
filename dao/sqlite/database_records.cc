// The record side of Database: its format, recordsets over its tables and
// the bulk deletions of the wrong-value policy. Each works on the stored
// rows, so a table's deferred rebuild is carried out first, unless the
// deletion can be made on the rows as they are stored.
#include "dao/records/bulk_delete.h"
#include "dao/records/recordset_impl.h"
#include "dao/sqlite/database.h"
#include "dao/sqlite/database_state.h"
#include "dao/storage/file_format.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

RecordFieldInfo InfoOf(const Field& field) {
  FieldShape shape{field.Type(), field.Size(), field.AllowZeroLength(), field.Required()};
  return RecordFieldInfo{field.Name(), shape, field.Attributes(), field.ValidationText()};
}

}  // namespace

std::string SqliteDatabase::Version() const {
  // The header is read from the file itself; a closed database has no Version.
  if (!IsOpen())
    throw Error(kErrObjectInvalid, "Object invalid or no longer set: the database is closed.",
                kErrorSource);
  return VersionText(ReadSchemaFormat(Path()));
}

std::unique_ptr<Recordset> SqliteDatabase::OpenRecordset(const std::string& table,
                                                         const std::vector<std::string>& columns) {
  Connection& open = connection();
  auto definition = TableDefs().Item(table);
  FlushTable(definition->Name());
  FieldCollection& fields = definition->Fields();
  std::vector<RecordFieldInfo> infos;
  if (columns.empty()) {
    for (const auto& field : fields.Members()) infos.push_back(InfoOf(*field));
  } else {
    for (const auto& column : columns) infos.push_back(InfoOf(*fields.Item(column)));
  }
  return std::make_unique<TableRecordset>(open, definition->Name(), std::move(infos));
}

// A rebuild changes no row count: a table waiting for one is counted as stored.
int64_t SqliteDatabase::CountRows(const std::string& table) {
  Connection& open = connection();
  auto state = state_->catalog.FindTable(table);
  if (state && state->unstored) return 0;
  auto count = open.Prepare("SELECT count(*) FROM " + QuoteIdentifier(table));
  count.Step();
  return count.Int(0);
}

int64_t SqliteDatabase::CountValues(const std::string& table, const std::string& field) {
  Connection& open = connection();
  auto state = state_->catalog.FindTable(table);
  if (!state) ThrowNotFound(table);
  auto count = open.Prepare("SELECT count(" + QuoteIdentifier(field) + ") FROM " +
                            state_->catalog.RowSource(*state));
  count.Step();
  return count.Int(0);
}

int64_t SqliteDatabase::DeleteRowsWithNull(const std::string& table,
                                           const std::vector<std::string>& columns,
                                           const std::string& reason) {
  Connection& open = connection();
  auto state = state_->catalog.FindTable(table);
  if (!state) return DeleteRowsWithNullIn(open, table, columns, {state_->quarantine.get(), reason});
  return state_->catalog.DeleteRowsWithNull(*state, columns, reason);
}

void SqliteDatabase::DeleteFieldKeepingValues(const std::string& table, const std::string& field,
                                              const std::string& reason) {
  connection();  // fails on a closed database
  auto state = state_->catalog.FindTable(table);
  if (!state) ThrowNotFound(table);
  Quarantine* quarantine = state_->quarantine.get();
  if (quarantine) quarantine->Savepoint();
  try {
    state_->catalog.KeepFieldValues(*state, field, reason);
    TableDefs().Item(table)->Fields().Delete(field);
  } catch (const Error&) {
    if (quarantine) {
      quarantine->RollbackToSavepoint();
      quarantine->ReleaseSavepoint();
    }
    throw;
  }
  if (quarantine) quarantine->ReleaseSavepoint();
}

int64_t SqliteDatabase::DeleteOrphans(const std::string& foreign_table,
                                      const std::string& primary_table,
                                      const std::vector<FieldPair>& pairs,
                                      const std::string& reason) {
  connection();  // fails on a closed database
  std::vector<RelationFieldSpec> fields;
  for (const auto& pair : pairs) fields.push_back({pair.primary, pair.foreign});
  return state_->catalog.DeleteOrphans(foreign_table, primary_table, fields, reason);
}

}  // namespace dbupdate::dao
