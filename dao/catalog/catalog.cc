// Catalog's construction from the file, its lookups and the run's
// transaction.
#include "dao/catalog/catalog.h"

#include "dao/catalog/catalog_internal.h"
#include "dao/catalog/schema_reader.h"
#include "dao/storage/file_format.h"
#include "dbupdate/error.h"

namespace dbupdate::dao {

Catalog::Catalog(Connection& connection)
    : connection_(connection), keys_(connection, [this](const std::string& name) {
        auto table = FindTable(name);
        return table ? RowSource(*table) : std::string();
      }) {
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
  return format == 0 ? kCurrentFormat : format;
}

bool Catalog::Any(const std::string& sql) { return connection_.Prepare(sql).Step(); }

bool Catalog::TryNative(const std::string& sql) {
  Savepoint savepoint(connection_, "dbu_native");
  try {
    connection_.Exec(sql);
  } catch (const Error&) {
    savepoint.RollBack();
    return false;
  }
  savepoint.Release();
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
  keys_.Clear();
  in_transaction_ = false;
  connection_.Exec("PRAGMA foreign_keys = ON");
  for (const auto& table : tables_) table->pending = false;
  Reload();
}

}  // namespace dbupdate::dao
