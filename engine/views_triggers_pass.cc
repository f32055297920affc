// The views and triggers pass, after the relations and indexes: those of
// the database to update that the reference lacks or defines otherwise go,
// the reference's are made in an order their dependencies allow, and none
// is left that names what the database no longer has. Our own triggers are
// never seen here.
#include <string>
#include <vector>

#include "dbupdate/error.h"
#include "engine/actualizador_base.h"
#include "engine/change_report.h"
#include "engine/names.h"
#include "messages/catalogue.h"

namespace dbupdate::engine {
namespace {

const dao::StoredStatement* Counterpart(const std::vector<dao::StoredStatement>& statements,
                                        const dao::StoredStatement& statement) {
  for (const auto& other : statements) {
    if (other.type == statement.type && SameNameIgnoringCase(other.name, statement.name)) {
      return &other;
    }
  }
  return nullptr;
}

bool IsView(const dao::StoredStatement& statement) { return statement.type == "view"; }

ChangeObject ObjectOf(const dao::StoredStatement& statement) {
  return IsView(statement) ? ChangeObject::kView : ChangeObject::kTrigger;
}

std::string Title(const dao::StoredStatement& statement) {
  return GetMessage(IsView(statement) ? 140 : 141) + statement.name;
}

}  // namespace

void CActualizadorBase::ViewsAndTriggersPass(dao::Database& reference, dao::Database& target) {
  const std::vector<dao::StoredStatement> wanted = reference.ViewsAndTriggers();
  for (const auto& statement : target.ViewsAndTriggers()) {
    const dao::StoredStatement* match = Counterpart(wanted, statement);
    if (match && match->name == statement.name && target.SameStatement(match->sql, statement.sql)) {
      continue;
    }
    DropViewOrTrigger(target, statement);
  }
  CreateViewsAndTriggers(target, wanted);
  // What a change of this run broke and the reference does not make again.
  for (const auto& statement : target.ViewsAndTriggers()) {
    if (target.ViewOrTriggerCompiles(statement)) continue;
    DropViewOrTrigger(target, statement);
    Warn(ChangeAction::kDeleted, ObjectOf(statement), statement.table, statement.name,
         Title(statement) + GetMessage(143));
  }
}

void CActualizadorBase::DropViewOrTrigger(dao::Database& target,
                                          const dao::StoredStatement& statement) {
  target.DropViewOrTrigger(statement);
  CountObject(IsView(statement) ? ObjectCounter::DeletedViews : ObjectCounter::DeletedTriggers);
  Change dropped =
      MakeChange(ChangeAction::kDeleted, ObjectOf(statement), statement.table, statement.name);
  dropped.old_declaration = statement.sql;
  Report(dropped);
  NoteChange();
}

// A view over a view, or a trigger over a view, can be made only after it:
// rounds in the reference's order until a round makes nothing more.
void CActualizadorBase::CreateViewsAndTriggers(dao::Database& target,
                                               const std::vector<dao::StoredStatement>& wanted) {
  std::vector<dao::StoredStatement> missing;
  const std::vector<dao::StoredStatement> present = target.ViewsAndTriggers();
  for (const auto& statement : wanted) {
    if (!Counterpart(present, statement)) missing.push_back(statement);
  }
  std::vector<std::pair<dao::StoredStatement, std::string>> refused;
  for (bool made = true; made && !missing.empty();) {
    made = false;
    refused.clear();
    std::vector<dao::StoredStatement> left;
    for (const auto& statement : missing) {
      try {
        target.CreateViewOrTrigger(statement);
      } catch (const Error& error) {
        left.push_back(statement);
        refused.emplace_back(statement, error.description());
        continue;
      }
      made = true;
      CountObject(IsView(statement) ? ObjectCounter::AddedViews : ObjectCounter::AddedTriggers);
      Change added =
          MakeChange(ChangeAction::kAdded, ObjectOf(statement), statement.table, statement.name);
      added.new_declaration = statement.sql;
      Report(added);
      NoteChange();
    }
    missing = std::move(left);
  }
  for (const auto& [statement, why] : refused) {
    left_out_ = true;
    Warn(ChangeAction::kNotCreated, ObjectOf(statement), statement.table, statement.name,
         Title(statement) + GetMessage(142) + why);
  }
}

}  // namespace dbupdate::engine
