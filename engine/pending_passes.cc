// The primary-key step, the relations pass and the indexes pass, until they
// are built in files of their own: each finds nothing to do, so the tables
// pass goes on with the next table and the relations-and-indexes stage ends
// after its first pass.
#include "engine/actualizador_base.h"

namespace dbupdate::engine {

void CActualizadorBase::PrimaryKeysOfTable(dao::Database&, dao::Database&, dao::TableDef&,
                                           dao::TableDef&) {}

void CActualizadorBase::RelationsPass(dao::Database&, dao::Database&) {}

void CActualizadorBase::IndexesPass(dao::Database&, dao::Database&) {}

}  // namespace dbupdate::engine
