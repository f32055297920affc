// Existence tests by name, the refresh of a database's collections, the two
// counted deletions by name, and the engine's reach into its control.
#include <cstdint>
#include <limits>
#include <string>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/names.h"
#include "messages/catalogue.h"
#include "messages/progress.h"

namespace dbupdate::engine {
namespace {

// The collection's lookup by name compares exactly and walks its members in
// one go; only its "not found" answer means absent.
template <typename T>
bool HasMember(const dao::Collection<T>& collection, std::string_view name) {
  try {
    collection.Item(name);
    return true;
  } catch (const Error& error) {
    // Another error, such as a failed read, must reach the caller: taken for absence, it could
    // lead the caller to create an object that is already there.
    if (error.number() != kErrItemNotFound) throw;
    return false;
  }
}

}  // namespace

// The counters and warnings below reach the control through here, so an engine with no control
// attached raises an error instead of following a null pointer.
ControlLink& CActualizadorBase::control() const {
  if (control_ == nullptr) throw Error(kErrObjectNotSet, "Object variable not set");
  return *control_;
}

int32_t CActualizadorBase::CounterValue(Counter counter) const {
  return control().CounterValue(counter);
}

void CActualizadorBase::AddToCounter(Counter counter, int32_t amount) {
  // The sum is made in 64 bits because signed 32-bit overflow is undefined. With the counter at
  // 2147483647, adding 1 gives 2147483648, which fails the range test and throws before the stored
  // value is touched.
  const int64_t value = static_cast<int64_t>(CounterValue(counter)) + amount;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
    throw Error(kErrOverflow, "Overflow");
  }
  control().SetCounterValue(counter, static_cast<int32_t>(value));
}

void CActualizadorBase::CountObject(ObjectCounter counter) {
  const int32_t value = control().ObjectCounterValue(counter);
  // The step is always one upward, so only the upper limit needs a test, and it comes before the
  // addition.
  if (value == std::numeric_limits<int32_t>::max()) throw Error(kErrOverflow, "Overflow");
  control().SetObjectCounterValue(counter, value + 1);
}

void CActualizadorBase::Warn(ChangeAction action, ChangeObject object, std::string table,
                             std::string name, std::string text, std::optional<int64_t> count) {
  Warning warning;
  warning.action = action;
  warning.object = object;
  warning.table = std::move(table);
  warning.name = std::move(name);
  warning.count = count;
  warning.text = std::move(text);
  control().ReportWarning(warning);
}

// The suffix is joined on as it stands, with no space added: the indexes pass gives "2" with
// message 14 to show "Verifying indexes... Pass 2".
void CActualizadorBase::ShowMessage(int32_t n, std::string_view suffix) {
  ShowProgress(GetMessage(n) + std::string(suffix));
}

bool CActualizadorBase::ExisteRelacion(dao::Database& database, std::string_view name) {
  return HasMember(database.Relations(), name);
}

bool CActualizadorBase::ExisteTabla(dao::Database& database, std::string_view name) {
  return HasMember(database.TableDefs(), name);
}

bool CActualizadorBase::ExisteCampo(dao::Object& object, std::string_view name) {
  // static_cast checks nothing at run time, so Kind() must choose the type first; a kind without a
  // case here raises an error rather than answering false.
  switch (object.Kind()) {
    case dao::ObjectKind::kTableDef:
      return HasMember(static_cast<dao::TableDef&>(object).Fields(), name);
    case dao::ObjectKind::kRelation:
      return HasMember(static_cast<dao::Relation&>(object).Fields(), name);
    case dao::ObjectKind::kIndex:
      return HasMember(static_cast<dao::Index&>(object).Fields(), name);
    default:
      throw Error(kErrWrongKindOfObject, GetMessage(17));
  }
}

// Only fields and indexes are accepted. A table is refused although it has a Properties collection
// of its own.
bool CActualizadorBase::ExistePropiedad(dao::Object& object, std::string_view name) {
  switch (object.Kind()) {
    case dao::ObjectKind::kField:
      return HasMember(static_cast<dao::Field&>(object).Properties(), name);
    case dao::ObjectKind::kIndex:
      return HasMember(static_cast<dao::Index&>(object).Properties(), name);
    default:
      throw Error(kErrWrongKindOfObject, GetMessage(18));
  }
}

bool CActualizadorBase::ExisteIndice(dao::TableDef& table, std::string_view name) {
  return HasMember(table.Indexes(), name);
}

void CActualizadorBase::RefrescarColecciones(dao::Database& database) {
  // The outer collections are refreshed first, so that the loops below walk the members just read
  // and refresh the collections inside those.
  database.TableDefs().Refresh();
  database.Relations().Refresh();
  for (const auto& table : database.TableDefs().Members()) {
    if (IsSystemTable(table->Attributes())) continue;
    // One tick for each table that is not a system table; relations give none.
    ShowProgress("#");
    table->Fields().Refresh();
    table->Indexes().Refresh();
    table->Properties().Refresh();
  }
  for (const auto& relation : database.Relations().Members()) {
    relation->Fields().Refresh();
    relation->Properties().Refresh();
  }
}

void CActualizadorBase::BorrarRelacion(dao::Database& database, std::string_view name) {
  // A missing relation is no error: the call returns before anything is counted, noted or
  // reported.
  if (!ExisteRelacion(database, name)) return;
  auto relation = database.Relations().Item(name);
  // The table and the declaration are read while the relation still exists, since after Delete
  // they could not be looked up by name. A declaration that yields no value is reported as an
  // empty text.
  Change deleted = MakeChange(ChangeAction::kDeleted, ChangeObject::kRelation,
                              relation->ForeignTable(), std::string(name));
  deleted.old_declaration =
      ReadForReport([&] { return RelationDeclaration(*relation); }).value_or("");
  database.Relations().Delete(name);
  // Noted, counted and reported only once Delete has returned, so a deletion that throws leaves no
  // trace in the counters or the change list.
  NoteChange();
  AddToCounter(Counter::DeletedRelations, 1);
  Report(deleted);
}

void CActualizadorBase::BorrarIndice(dao::TableDef& table, std::string_view name) {
  if (!ExisteIndice(table, name)) return;
  // Built before Delete for the same reason as in BorrarRelacion: it describes an index that must
  // still be in the table.
  const Change deleted = IndexDeletion(table, std::string(name));
  table.Indexes().Delete(name);
  NoteChange();
  AddToCounter(Counter::DeletedIndexes, 1);
  Report(deleted);
}

}  // namespace dbupdate::engine
