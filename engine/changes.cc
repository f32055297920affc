/*
 * Tells whether a reported change lost data, and gives actions and objects the words used to show
 * them. The loss is worked out from the entry's own count, action and object, so an entry made
 * without a count is not taken for one.
 */
#include "dbupdate/changes.h"

namespace dbupdate {

bool Change::DestroysData() const {
  // Emptiness is tested before the count is read, as an empty optional must not be dereferenced.
  if (!count || *count == 0) return false;
  switch (action) {
    case ChangeAction::kNulled:
    case ChangeAction::kCut:
      return true;
    case ChangeAction::kDeleted:
      // Deleting another kind of object, such as an index, is no loss here even with a count of 5.
      return object == ChangeObject::kTable || object == ChangeObject::kField ||
             object == ChangeObject::kRecords || object == ChangeObject::kVirtualTable;
    default:
      return false;
  }
}

std::string_view ActionName(ChangeAction action) {
  switch (action) {
    case ChangeAction::kAdded:
      return "added";
    case ChangeAction::kDeleted:
      return "deleted";
    case ChangeAction::kRebuilt:
      return "rebuilt";
    case ChangeAction::kRenamed:
      return "renamed";
    case ChangeAction::kChanged:
      return "changed";
    case ChangeAction::kNulled:
      return "nulled";
    case ChangeAction::kCut:
      return "cut";
    case ChangeAction::kNotCreated:
      return "notCreated";
    case ChangeAction::kNotSet:
      return "notSet";
    case ChangeAction::kNotSynchronised:
      return "notSynchronised";
    case ChangeAction::kDiffers:
      return "differs";
  }
  // Reached only by a value outside the cases above; with no default label, the compiler can warn
  // when a new action is left out.
  return "";
}

std::string_view ObjectName(ChangeObject object) {
  switch (object) {
    case ChangeObject::kTable:
      return "table";
    case ChangeObject::kField:
      return "field";
    case ChangeObject::kIndex:
      return "index";
    case ChangeObject::kRelation:
      return "relation";
    case ChangeObject::kView:
      return "view";
    case ChangeObject::kTrigger:
      return "trigger";
    case ChangeObject::kRecords:
      return "records";
    case ChangeObject::kValues:
      return "values";
    case ChangeObject::kVirtualTable:
      return "virtualTable";
  }
  return "";
}

}  // namespace dbupdate
