// The change list and the warnings of a run as the command shows them: the
// plan of a dry run or the list of --summary, grouped by table, one line a
// change with its declarations and row counts, every step that destroys
// data marked; and both lists as JSON arrays. Only formats; reads nothing.
#pragma once

#include <string>
#include <vector>

#include "cli/texts.h"
#include "dbupdate/changes.h"

namespace dbupdate::cli {

// The heading line (plan or list), then each table's changes under its
// name, then the warnings. Empty lists give only the heading.
std::string ChangeListText(const std::vector<Change>& changes, const std::vector<Warning>& warnings,
                           bool plan, Language language);

// The destroying steps on one line each, "table Orders: field Old (12)".
std::string DestroyingSteps(const std::vector<Change>& changes);

std::string ChangesJson(const std::vector<Change>& changes);
std::string WarningsJson(const std::vector<Warning>& warnings);

}  // namespace dbupdate::cli
