// Bringing an index of the database to update into line with its reference
// index: the fields it lacks, then the properties of each field and of the
// index. Shared by the primary-key step and the indexes pass; whatever the
// database refuses outside the absorbed assignments leaves with its error.
#pragma once

#include <cstdint>
#include <functional>

#include "dao/model/objects.h"
#include "engine/actualizador_base.h"

namespace dbupdate::engine {

enum class AbsorbLookups { kNo, kYes };

// Sets each property of target to the value of the source property of the
// same name, in the source's order. An assignment the database refuses is
// absorbed; a property that target lacks throws, unless lookups are absorbed.
void CopyProperties(const dao::PropertyCollection& source, dao::PropertyCollection& target,
                    AbsorbLookups absorb_lookups);

// Creates and appends each field of reference that target lacks, then copies
// the properties of every field (its sort order among them) and of the index.
// field_appended runs after each field appended; returns how many were.
int32_t FillIndex(CActualizadorBase& engine, dao::Index& reference, dao::Index& target,
                  const std::function<void()>& field_appended);

}  // namespace dbupdate::engine
