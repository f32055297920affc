// What later steps of the run rebuild anyway, so that the steps before them
// leave their own copies of a table's rows to that one rebuild: a field
// deleted before another is converted, a new key before a new relation.
// A wrong forecast costs a copy, never a change: the table is rebuilt as its
// model then stands.
#include <string>

#include "engine/actualizador_base.h"
#include "engine/change_report.h"

namespace dbupdate::engine {

const CActualizadorBase::NewRelationTables& CActualizadorBase::TablesOfNewRelations(
    dao::Database& reference, dao::Database& target) {
  if (!new_relation_tables_) {
    NewRelationTables tables;
    for (const auto& relation : reference.Relations().Members()) {
      if (ExisteRelacion(target, relation->Name())) continue;
      tables.foreign.insert(relation->ForeignTable());
      tables.primary.insert(relation->Table());
    }
    new_relation_tables_ = std::move(tables);
  }
  return *new_relation_tables_;
}

bool CActualizadorBase::RebuildComing(dao::Database& reference, dao::Database& target,
                                      dao::TableDef& reference_table, dao::TableDef& table) {
  const std::string name = table.Name();
  if (TablesOfNewRelations(reference, target).foreign.count(name)) return true;
  for (const auto& reference_field : reference_table.Fields().Members()) {
    const std::string field = reference_field->Name();
    if (ExisteCampo(table, field) &&
        DefinitionsDiffer(*table.Fields().Item(field), *reference_field)) {
      return true;
    }
  }
  for (const auto& index : reference_table.Indexes().Members()) {
    if (index->Primary() && !ExisteIndice(table, index->Name())) return true;
  }
  return !target.SameDeclaration(table.Declaration(), reference_table.Declaration());
}

void CActualizadorBase::ForecastRebuild(dao::Database& reference, dao::Database& target,
                                        dao::TableDef& reference_table, dao::TableDef& table) {
  // A forecast that cannot be read is no forecast: the change is made as it comes.
  if (ReadForReport([&] {
        return RebuildComing(reference, target, reference_table, table);
      }).value_or(false)) {
    target.ExpectRebuild(table.Name());
  }
}

// A table that a new relation refers to stays as it is until then: the
// search for the relation's orphans looks its rows up by its key.
void CActualizadorBase::ForecastRebuildAfterKey(dao::Database& reference, dao::Database& target,
                                                const std::string& table) {
  const NewRelationTables& tables = TablesOfNewRelations(reference, target);
  if (tables.foreign.count(table) && !tables.primary.count(table)) {
    target.ExpectRebuildAfterKey(table);
  }
}

}  // namespace dbupdate::engine
