/*
 * Implements the open database over one SQLite connection, with its collections of tables and
 * relations. The work goes to a catalog kept in the shared State, where table changes can wait
 * until they are flushed; the methods that list or create views, triggers and virtual tables
 * therefore flush first, so that SQLite sees the schema the caller sees. Collections hand out
 * objects tied to the catalog's states and return the same object while it is held. Removed rows
 * may go to a quarantine, which is committed before the database itself. Close ends all of this in
 * a fixed order, and methods that need the connection then throw.
 */
#include "dao/sqlite/database.h"

#include <algorithm>

#include "dao/catalog/schema_objects.h"
#include "dao/catalog/virtual_tables.h"
#include "dao/sqlite/database_state.h"
#include "dbupdate/error_numbers.h"

namespace dbupdate::dao {

namespace {

// Comes before any use of the connection, which Close and Abandon reset to null.
void RequireOpen(bool open) {
  if (!open)
    throw Error(kErrObjectInvalid, "Object invalid or no longer set: the database is closed.",
                kErrorSource);
}

}  // namespace

// ---- TableDefs ----

// Kept while held, as a field's object is: a schema of many tables holds
// the objects of the tables in use, not one for every table walked past.
std::shared_ptr<TableDef> TableDefList::ObjectFor(const std::shared_ptr<TableState>& state) {
  // Objects are found by the address of their state and not by name, so two requests for one table
  // share an object while somebody holds it.
  if (auto live = objects_.Find(state.get())) return live;
  auto made = objects_.Adopt(state.get(), new TableDefObject(catalog_, state->spec.name));
  made->Attach(state);
  return made;
}

// The returned vector holds the objects, so they live at least as long as the caller keeps it.
std::vector<std::shared_ptr<TableDef>> TableDefList::Current() {
  std::vector<std::shared_ptr<TableDef>> tables;
  tables.reserve(catalog_.tables().size());
  for (const auto& state : catalog_.tables()) tables.push_back(ObjectFor(state));
  return tables;
}

TableDefList::Ptr TableDefList::Item(std::string_view name) const {
  auto state = catalog_.FindTable(std::string(name));
  if (!state) ThrowNotFound(name);
  // The cast is there because a lookup may add to the object cache; the schema does not change.
  return const_cast<TableDefList*>(this)->ObjectFor(state);
}

void TableDefList::AppendMember(const std::shared_ptr<TableDef>& member) {
  auto table = std::dynamic_pointer_cast<TableDefObject>(member);
  // A null member, or one of another class, fails the cast and gets the same error as a table
  // appended twice.
  if (!table || table->appended()) ThrowInvalidOperation("the table is appended already");
  table->AppendTo(catalog_);
  // Must follow AppendTo, as the object is filed under the state it has afterwards. From then on
  // Item returns the caller's own object and not a second one for the same table.
  objects_.Remember(table->state().get(), table);
}

void TableDefList::DeleteMember(std::string_view name) {
  catalog_.table_changes().Delete(std::string(name));
}

void TableDefList::RefreshMembers() { catalog_.Reload(); }

// ---- Relations ----

std::shared_ptr<Relation> RelationList::ObjectFor(const std::shared_ptr<RelationState>& state) {
  // Works as for tables: the live object if there is one, otherwise a new one built from the
  // state's spec and attached to it.
  if (auto live = objects_.Find(state.get())) return live;
  const RelationSpec& spec = state->spec;
  auto made = objects_.Adopt(state.get(), new RelationObject(catalog_, spec.name, spec.table,
                                                             spec.foreign_table, spec.attributes));
  made->Attach(state);
  return made;
}

RelationList::Ptr RelationList::Item(std::string_view name) const {
  auto state = catalog_.FindRelation(std::string(name));
  if (!state) ThrowNotFound(name);
  return const_cast<RelationList*>(this)->ObjectFor(state);
}

std::vector<std::shared_ptr<Relation>> RelationList::Current() {
  std::vector<std::shared_ptr<Relation>> relations;
  for (const auto& state : catalog_.relations()) relations.push_back(ObjectFor(state));
  return relations;
}

void RelationList::AppendMember(const std::shared_ptr<Relation>& member) {
  auto relation = std::dynamic_pointer_cast<RelationObject>(member);
  if (!relation || relation->appended()) ThrowInvalidOperation("the relation is appended already");
  relation->AppendTo(catalog_);
  // The state is looked up by name here, so this must follow AppendTo, which brings the relation
  // into the catalog.
  objects_.Remember(catalog_.FindRelation(relation->Name()).get(), relation);
}

void RelationList::DeleteMember(std::string_view name) {
  catalog_.relation_changes().Delete(std::string(name));
}

// The same catalog call as for tables; relations are not reloaded by themselves.
void RelationList::RefreshMembers() { catalog_.Reload(); }

// ---- SqliteDatabase ----

std::shared_ptr<SqliteDatabase> SqliteDatabase::Attach(std::unique_ptr<Connection> connection) {
  auto state = std::make_unique<State>(std::move(connection));
  // Copied out of the connection, so that Path still answers after Close has dropped it.
  state->path = state->connection->path();
  return std::shared_ptr<SqliteDatabase>(new SqliteDatabase(std::move(state)));
}

SqliteDatabase::SqliteDatabase(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Destroying an open database saves its work, since it goes through Close. To discard the work,
// call Abandon first; Close then returns at once.
SqliteDatabase::~SqliteDatabase() {
  try {
    Close();
  } catch (const Error&) {
    // A destructor cannot report; Close is where the caller sees the failure.
  }
}

TableDefCollection& SqliteDatabase::TableDefs() {
  RequireOpen(state_->open);
  return state_->table_defs;
}

RelationCollection& SqliteDatabase::Relations() {
  RequireOpen(state_->open);
  return state_->relations;
}

// The new object is not part of the database yet; it joins when it is appended to TableDefs.
std::shared_ptr<TableDef> SqliteDatabase::CreateTableDef(const std::string& name) {
  RequireOpen(state_->open);
  return std::make_shared<TableDefObject>(state_->catalog, name);
}

std::shared_ptr<Relation> SqliteDatabase::CreateRelation(const std::string& name,
                                                         const std::string& table,
                                                         const std::string& foreign_table,
                                                         int32_t attributes) {
  RequireOpen(state_->open);
  return std::make_shared<RelationObject>(state_->catalog, name, table, foreign_table, attributes);
}

// Turns the column names into the fields' uids and hands all the pairs to the catalog in one call.
// A name that is not found throws before any row is written.
CopyResult SqliteDatabase::CopyColumns(const std::string& table,
                                       const std::vector<ColumnCopy>& copies,
                                       int64_t progress_every, const RowProgress& progress) {
  RequireOpen(state_->open);
  auto state = state_->catalog.FindTable(table);
  if (!state) ThrowNotFound(table);
  std::vector<Catalog::Copy> pairs;
  for (const auto& copy : copies) {
    // 0 stands for not found, so this relies on no field having the uid 0. Names must match
    // exactly, including case.
    int64_t source = 0;
    int64_t target = 0;
    for (const auto& field : state->spec.fields) {
      if (field.name == copy.source) source = field.uid;
      if (field.name == copy.target) target = field.uid;
    }
    if (!source) ThrowNotFound(copy.source);
    if (!target) ThrowNotFound(copy.target);
    pairs.push_back({source, target});
  }
  CopyResult result;
  result.rows = state_->catalog.CopyColumns(*state, pairs);
  // The copy is one statement; the progress it reports is its row count.
  if (progress && progress_every > 0) {
    // With 2500 rows and a step of 1000 this reports 1000 and 2000; the last 500 show only in the
    // result. A step of 0 would never end, hence the check above.
    for (int64_t done = progress_every; done <= result.rows; done += progress_every) progress(done);
  }
  return result;
}

void SqliteDatabase::BeginTransaction() {
  RequireOpen(state_->open);
  state_->catalog.BeginTransaction();
}

// The quarantine commits first, after the rebuilds that may still write to
// it: a row is never gone without being kept.
void SqliteDatabase::CommitTransaction() {
  RequireOpen(state_->open);
  // FlushAll makes the waiting rebuilds hand over their rows before the quarantine commits. If
  // that commit throws, the database's own transaction has not been committed and can still be
  // rolled back.
  if (state_->quarantine) {
    state_->catalog.FlushAll();
    state_->quarantine->Commit();
  }
  state_->catalog.CommitTransaction();
}

void SqliteDatabase::RollbackTransaction() {
  RequireOpen(state_->open);
  // The reverse of the commit: the database takes its rows back before the quarantine lets go of
  // them. If this call throws, the kept rows are not discarded.
  state_->catalog.RollbackTransaction();
  if (state_->quarantine) state_->quarantine->Rollback();
}

void SqliteDatabase::KeepRemovedRowsIn(std::shared_ptr<Quarantine> quarantine) {
  RequireOpen(state_->open);
  state_->quarantine = std::move(quarantine);
  // The catalog gets a bare pointer and the state holds the owner, so the state must keep the
  // quarantine for as long as the catalog may write to it. A null argument means that rows are no
  // longer kept.
  state_->catalog.KeepRemovedRowsIn(state_->quarantine.get());
}

void SqliteDatabase::SetValueLossObserver(ValueLossObserver observer) {
  RequireOpen(state_->open);
  state_->catalog.SetValueLossObserver(std::move(observer));
}

bool SqliteDatabase::InTransaction() const {
  // Answers false for a closed database instead of throwing.
  return state_->open && state_->catalog.InTransaction();
}

// An unknown table is passed over in silence, unlike in CopyColumns; the same holds for the two
// methods below.
void SqliteDatabase::FlushTable(const std::string& table) {
  RequireOpen(state_->open);
  if (auto state = state_->catalog.FindTable(table)) state_->catalog.Flush(*state);
}

void SqliteDatabase::ExpectRebuild(const std::string& table) {
  RequireOpen(state_->open);
  if (auto state = state_->catalog.FindTable(table)) state_->catalog.ExpectRebuild(*state, false);
}

// Differs from ExpectRebuild only in the flag it hands to the catalog.
void SqliteDatabase::ExpectRebuildAfterKey(const std::string& table) {
  RequireOpen(state_->open);
  if (auto state = state_->catalog.FindTable(table)) state_->catalog.ExpectRebuild(*state, true);
}

std::vector<StoredStatement> SqliteDatabase::ViewsAndTriggers() {
  RequireOpen(state_->open);
  // Without this the list would be read from a schema that lacks the changes still waiting.
  state_->catalog.FlushAll();
  return ReadViewsAndTriggers(*state_->connection);
}

void SqliteDatabase::CreateViewOrTrigger(const StoredStatement& statement) {
  RequireOpen(state_->open);
  // The statement may name a table or column whose change is still waiting, so that change has to
  // reach SQLite first.
  state_->catalog.FlushAll();
  CreateStored(*state_->connection, statement);
}

// Does not flush, so waiting table changes go on waiting.
void SqliteDatabase::DropViewOrTrigger(const StoredStatement& statement) {
  RequireOpen(state_->open);
  DropStored(*state_->connection, statement);
}

bool SqliteDatabase::SameStatement(std::string_view a, std::string_view b) const {
  // The dao:: prefix is needed: a bare name would find this member and call it again without end.
  // The same goes for ModuleOf and HasModule below.
  return dao::SameStatement(a, b);
}

bool SqliteDatabase::ViewOrTriggerCompiles(const StoredStatement& statement) {
  RequireOpen(state_->open);
  // Whether it compiles is judged against the schema with all waiting changes made.
  state_->catalog.FlushAll();
  return StoredCompiles(*state_->connection, statement);
}

std::vector<StoredStatement> SqliteDatabase::TakeTriggersDroppedByRebuilds() {
  RequireOpen(state_->open);
  // A waiting rebuild can drop more triggers, so the rebuilds run before the list is taken.
  state_->catalog.FlushAll();
  return state_->catalog.TakeDroppedTriggers();
}

bool SqliteDatabase::SameDeclaration(const TableDeclaration& a, const TableDeclaration& b) const {
  // Compares members pairwise in order and finds lists of different length unequal. The same two
  // checks in another order therefore count as a different declaration.
  const auto same = [](const auto& x, const auto& y, const auto& same_member) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), same_member);
  };
  return a.strict == b.strict && a.without_rowid == b.without_rowid &&
         a.autoincrement == b.autoincrement &&
         same(
             a.checks, b.checks,
             [](const std::string& x, const std::string& y) { return dao::SameStatement(x, y); }) &&
         same(a.generated, b.generated, [](const GeneratedColumn& x, const GeneratedColumn& y) {
           // Position counts too: an identical definition placed after another column is a
           // difference.
           return x.after == y.after && dao::SameStatement(x.definition, y.definition);
         });
}

std::vector<StoredStatement> SqliteDatabase::VirtualTables() {
  RequireOpen(state_->open);
  state_->catalog.FlushAll();
  return ReadVirtualTables(*state_->connection);
}

std::string SqliteDatabase::ModuleOf(const StoredStatement& statement) const {
  return dao::ModuleOf(statement);
}

// Needs no flush: modules are registered on the connection, and table changes do not affect them.
bool SqliteDatabase::HasModule(const std::string& module) {
  RequireOpen(state_->open);
  return dao::HasModule(*state_->connection, module);
}

void SqliteDatabase::CreateVirtualTable(const StoredStatement& statement) {
  RequireOpen(state_->open);
  state_->catalog.FlushAll();
  CreateStored(*state_->connection, statement);
}

void SqliteDatabase::DropVirtualTable(const StoredStatement& statement) {
  RequireOpen(state_->open);
  DropStored(*state_->connection, statement);
}

void SqliteDatabase::RecreateVirtualTable(const StoredStatement& old,
                                          const StoredStatement& statement) {
  RequireOpen(state_->open);
  // Both definitions go down in one call, after the waiting table changes have been made.
  state_->catalog.FlushAll();
  RecreateVirtual(*state_->connection, old, statement);
}

int64_t SqliteDatabase::UserVersion() { return HeaderNumber("user_version"); }
int64_t SqliteDatabase::ApplicationId() { return HeaderNumber("application_id"); }
void SqliteDatabase::SetUserVersion(int64_t value) { SetHeaderNumber("user_version", value); }
void SqliteDatabase::SetApplicationId(int64_t value) { SetHeaderNumber("application_id", value); }

int64_t SqliteDatabase::HeaderNumber(const char* pragma) {
  RequireOpen(state_->open);
  auto stmt = state_->connection->Prepare(std::string("PRAGMA ") + pragma);
  stmt.Step();
  return stmt.Int(0);
}

// The pragma takes no bound value; the number is written as digits only.
void SqliteDatabase::SetHeaderNumber(const char* pragma, int64_t value) {
  RequireOpen(state_->open);
  // An unchanged value is not written, so setting the number a file already has leaves the file
  // alone.
  if (HeaderNumber(pragma) == value) return;
  state_->connection->Exec(std::string("PRAGMA ") + pragma + " = " + std::to_string(value));
}

// The counters live in the catalog, which outlasts the connection, so this and Conversions can be
// read after Close, including whatever the last flush added.
int64_t SqliteDatabase::RowsCopied() const { return state_->catalog.rows_copied(); }

ConversionCounts SqliteDatabase::Conversions() const { return state_->catalog.conversions(); }

// A second call does nothing. The order is that of a commit: waiting changes, then the quarantine,
// then an open transaction. If one of these throws, the database stays open, and the caller can
// try again or call Abandon.
void SqliteDatabase::Close() {
  if (!state_->open) return;
  state_->catalog.FlushAll();
  if (state_->quarantine) state_->quarantine->Commit();
  if (state_->catalog.InTransaction()) state_->catalog.CommitTransaction();
  // The catalog lets go of its bare pointer before the owner is released on the next line.
  state_->catalog.KeepRemovedRowsIn(nullptr);
  state_->quarantine.reset();
  state_->open = false;
  state_->connection.reset();
}

// Drops the connection without flushing or committing: waiting changes are lost, and SQLite rolls
// back a transaction left open when its connection closes. The quarantine is not committed here
// either.
void SqliteDatabase::Abandon() {
  state_->open = false;
  state_->connection.reset();
}

bool SqliteDatabase::IsOpen() const { return state_->open; }
const std::string& SqliteDatabase::Path() const { return state_->path; }

void SqliteDatabase::ReadAgain() {
  RequireOpen(state_->open);
  state_->catalog.Reload();
}

// Gives direct access without a flush, so a statement run on it does not see table changes that
// are still waiting. The reference is good only until Close or Abandon.
Connection& SqliteDatabase::connection() {
  RequireOpen(state_->open);
  return *state_->connection;
}

}  // namespace dbupdate::dao
