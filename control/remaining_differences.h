// What a completed run leaves different between the target and the
// reference, as the database layer's models of the two show them (the
// target's read afresh from its file): every table, field, index and
// relation missing on either side or differing in what the engine
// compares, as one Warning (action "differs") in the run's language. Only
// reads.
#pragma once

#include <vector>

#include "dao/sqlite/database.h"
#include "dbupdate/changes.h"

namespace dbupdate {

std::vector<Warning> RemainingDifferences(dao::Database& reference, dao::Database& target);

}  // namespace dbupdate
