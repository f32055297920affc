// Virtual tables inside the views and triggers pass: each is one object,
// its statement the reference's, its shadow tables the module's business.
// One the reference lacks goes with its rows, one it defines otherwise is
// made again with them, one it adds is made from its statement.
#include <string>
#include <vector>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/names.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate::engine {
namespace {

bool Unchanged(dao::Database& target, const dao::StoredStatement& wanted,
               const dao::StoredStatement& present) {
  return wanted.name == present.name && target.SameStatement(wanted.sql, present.sql);
}

void RequireModule(dao::Database& target, const dao::StoredStatement& table) {
  const std::string module = target.ModuleOf(table);
  if (target.HasModule(module)) return;
  throw Error(kErrNoSuchModule, GetMessage(kMsgTheVirtualTable) + table.name +
                                    GetMessage(kMsgNeedsModule) + module +
                                    GetMessage(kMsgModuleMissing));
}

}  // namespace

// Every table the pass will touch is looked at first, so that a missing
// module ends the run before any virtual table has changed.
void CActualizadorBase::RequireModules(dao::Database& target,
                                       const std::vector<dao::StoredStatement>& wanted,
                                       const std::vector<dao::StoredStatement>& present) {
  for (const auto& table : present) {
    const dao::StoredStatement* match = Counterpart(wanted, table);
    if (!match || !Unchanged(target, *match, table)) RequireModule(target, table);
  }
  for (const auto& table : wanted) {
    const dao::StoredStatement* match = Counterpart(present, table);
    if (!match || !Unchanged(target, table, *match)) RequireModule(target, table);
  }
}

void CActualizadorBase::VirtualTablesPass(dao::Database& reference, dao::Database& target) {
  const std::vector<dao::StoredStatement> wanted = reference.VirtualTables();
  const std::vector<dao::StoredStatement> present = target.VirtualTables();
  RequireModules(target, wanted, present);
  for (const auto& table : present) {
    const dao::StoredStatement* match = Counterpart(wanted, table);
    if (match && Unchanged(target, *match, table)) continue;
    Change change = MakeChange(match ? ChangeAction::kRebuilt : ChangeAction::kDeleted,
                               ChangeObject::kVirtualTable, table.name, table.name);
    change.old_declaration = table.sql;
    if (match) {
      target.RecreateVirtualTable(table, *match);
      change.new_declaration = match->sql;
      CountObject(ObjectCounter::RecreatedVirtualTables);
    } else {
      change.count = target.CountRows(table.name);
      target.DropVirtualTable(table);
      CountObject(ObjectCounter::DeletedVirtualTables);
    }
    Report(change);
    NoteChange();
  }
  for (const auto& table : wanted) {
    if (Counterpart(present, table)) continue;
    target.CreateVirtualTable(table);
    CountObject(ObjectCounter::AddedVirtualTables);
    Change added =
        MakeChange(ChangeAction::kAdded, ChangeObject::kVirtualTable, table.name, table.name);
    added.new_declaration = table.sql;
    Report(added);
    NoteChange();
  }
}

}  // namespace dbupdate::engine
