// What a run did, by name, as the run itself reports it: one Change per
// thing done (a dry run's list is its plan) and one Warning per thing it
// absorbed, skipped or left different from the reference. Plain values; the
// control keeps them for the program that embeds it until its next run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate {

enum class ChangeAction {
  kAdded,
  kDeleted,
  kRebuilt,  // made again, or given fields, with another declaration
  kRenamed,  // only letter case differed; data kept
  kChanged,  // a setting changed in place
  kNulled,   // values a conversion could not keep
  kCut,      // texts a conversion cut to the field's size
  kNotCreated,
  kNotSet,
  kNotSynchronised,
  kDiffers,  // still different from the reference after the run
};

enum class ChangeObject {
  kTable,
  kField,
  kIndex,
  kRelation,
  kView,
  kTrigger,
  kRecords,
  kValues,
  kVirtualTable,
};

struct Change {
  ChangeAction action = ChangeAction::kAdded;
  ChangeObject object = ChangeObject::kTable;
  std::string table;  // the table it belongs to; for a relation its foreign table
  std::string name;   // the object's own name; for records the key or relation that required it
  std::string old_declaration;
  std::string new_declaration;
  // Rows or values involved: rows deleted, values lost, rows of a deleted
  // table, values of a deleted field.
  std::optional<int64_t> count;

  // A step that destroys data: a table or field deleted with data in it,
  // rows deleted, values nulled or cut.
  bool DestroysData() const;
  bool operator==(const Change&) const = default;
};

struct Warning {
  ChangeAction action = ChangeAction::kNotCreated;
  ChangeObject object = ChangeObject::kIndex;
  std::string table;
  std::string name;
  std::optional<int64_t> count;
  std::string text;  // in the run's language
  bool operator==(const Warning&) const = default;
};

// The names the JSON document and the change list use: "added", "rebuilt",
// "notCreated", ...; "table", "field", "records", ...
std::string_view ActionName(ChangeAction action);
std::string_view ObjectName(ChangeObject object);

}  // namespace dbupdate
