/*
 * Compares the schemas of two open databases and gathers a warning for each member that is
 * missing, extra or different. RemainingDifferences leaves out system tables, then walks the
 * tables; for a table found on both sides the callback walks its fields and indexes with the same
 * Comparison, so all warnings land in one list. Relations are walked last, and Take hands the list
 * over. The reference comes first in a walk, but second in the calls that compare two members.
 */
#include "control/remaining_differences.h"

#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "messages/catalogue.h"

namespace dbupdate {
namespace {

constexpr int32_t kSystemObject = static_cast<int32_t>(0x80000002u);

// The mask has two bits set, and either one is enough to make a table a system table.
bool IsSystem(dao::TableDef& table) { return (table.Attributes() & kSystemObject) != 0; }

// The properties, by name, in which two members differ.
using Differences = std::vector<std::string>;

void Compare(Differences& out, const char* name, bool differs) {
  if (differs) out.emplace_back(name);
}

Differences FieldDifferences(dao::Field& field, dao::Field& reference) {
  Differences out;
  Compare(out, "Type", field.Type() != reference.Type());
  Compare(out, "Size", field.Size() != reference.Size());
  Compare(out, "Attributes", field.Attributes() != reference.Attributes());
  Compare(out, "Required", field.Required() != reference.Required());
  Compare(out, "AllowZeroLength", field.AllowZeroLength() != reference.AllowZeroLength());
  Compare(out, "DefaultValue", field.DefaultValue() != reference.DefaultValue());
  Compare(out, "ValidationRule", field.ValidationRule() != reference.ValidationRule());
  Compare(out, "ValidationText", field.ValidationText() != reference.ValidationText());
  return out;
}

// Flattens the fields into one text, so a single comparison covers number, order, names and
// attributes. Fields id and name with attributes 0 and 1 give "id:0,name:1,"; the same two in the
// other order count as a difference. With with_foreign, id paired with customer_id gives
// "id:0:customer_id,".
std::string FieldList(dao::FieldCollection& fields, bool with_foreign) {
  std::string text;
  for (const auto& field : fields.Members()) {
    text += field->Name() + ":" + std::to_string(field->Attributes());
    if (with_foreign) {
      text += ':';
      text += field->ForeignName();
    }
    text += ',';
  }
  return text;
}

Differences IndexDifferences(dao::Index& index, dao::Index& reference) {
  Differences out;
  Compare(out, "Fields", FieldList(index.Fields(), false) != FieldList(reference.Fields(), false));
  Compare(out, "Primary", index.Primary() != reference.Primary());
  Compare(out, "Unique", index.Unique() != reference.Unique());
  Compare(out, "Required", index.Required() != reference.Required());
  Compare(out, "IgnoreNulls", index.IgnoreNulls() != reference.IgnoreNulls());
  return out;
}

Differences RelationDifferences(dao::Relation& relation, dao::Relation& reference) {
  Differences out;
  Compare(out, "Table", relation.Table() != reference.Table());
  Compare(out, "ForeignTable", relation.ForeignTable() != reference.ForeignTable());
  Compare(out, "Attributes", relation.Attributes() != reference.Attributes());
  Compare(out, "Fields", FieldList(relation.Fields(), true) != FieldList(reference.Fields(), true));
  return out;
}

class Comparison {
 public:
  void Add(ChangeObject object, const std::string& table, const std::string& name,
           const Differences& differences) {
    // An empty list means the members agree, so Walk can call this for each pair without checking
    // first.
    if (differences.empty()) return;
    std::string what;
    // Joins with a separator before all but the first: Type and Size give "Type, Size".
    for (const auto& difference : differences) what += (what.empty() ? "" : ", ") + difference;
    // Catalogue number of the opening words for the kind of object. Whatever is not a table, field
    // or index gets 93, so a new kind would be worded as a relation unless it is added here.
    const int32_t opening = object == ChangeObject::kTable   ? 120
                            : object == ChangeObject::kField ? 95
                            : object == ChangeObject::kIndex ? 90
                                                             : 93;
    Warning warning;
    warning.action = ChangeAction::kDiffers;
    warning.object = object;
    warning.table = table;
    warning.name = name;
    // Only fields and indexes name their table in the text; for tables and relations it is still
    // set in warning.table.
    warning.text = GetMessage(opening) + name +
                   (object == ChangeObject::kTable || object == ChangeObject::kRelation
                        ? std::string()
                        : GetMessage(91) + table) +
                   GetMessage(121) + what + ".";
    warnings_.push_back(std::move(warning));
  }
  // Members of one side missing on the other, then those in both compared;
  // each side is looked up by name through a map, so a schema of many
  // tables compares in one walk of each.
  template <typename Member>
  void Walk(const std::vector<std::shared_ptr<Member>>& reference,
            const std::vector<std::shared_ptr<Member>>& target, ChangeObject object,
            const std::string& table,
            const std::function<Differences(Member&, Member&)>& differences) {
    // Names match exactly, so "Orders" and "orders" are reported as one missing and one extra
    // member. The map holds plain pointers, kept valid by the shared pointers in target.
    const auto in_target = ByName(target);
    for (const auto& wanted : reference) {
      const std::string name = wanted->Name();
      const auto found = in_target.find(name);
      // A member absent from the target gets message 122 as its only difference, and its parts are
      // not walked: a missing table is one warning, without its fields. For tables, differences()
      // itself adds field and index warnings to this object before Add runs.
      Add(object, TableOf(*wanted, table), name,
          found != in_target.end() ? differences(*found->second, *wanted)
                                   : Differences{GetMessage(122)});
    }
    // This pass reports only what the reference lacks; pairs were compared above and must not be
    // reported twice.
    const auto in_reference = ByName(reference);
    for (const auto& extra : target) {
      const std::string name = extra->Name();
      if (!in_reference.contains(name))
        Add(object, TableOf(*extra, table), name, {GetMessage(123)});
    }
  }
  // Moves the list out, so it belongs after the last walk.
  std::vector<Warning> Take() { return std::move(warnings_); }

 private:
  // A relation belongs to its foreign table, a table to itself.
  template <typename Member>
  static std::string TableOf(Member& member, const std::string& table) {
    // Relations and tables ignore the table argument, which is why their walks can pass ""; fields
    // and indexes fall through to it.
    if constexpr (std::is_same_v<Member, dao::Relation>) return member.ForeignTable();
    if constexpr (std::is_same_v<Member, dao::TableDef>) return member.Name();
    return table;
  }

  // The first member of each name, as a walk from the front finds it.
  template <typename Member>
  static std::unordered_map<std::string, Member*> ByName(
      const std::vector<std::shared_ptr<Member>>& members) {
    std::unordered_map<std::string, Member*> by_name;
    by_name.reserve(members.size());
    // emplace leaves an existing entry alone, which is what makes the first of two equal names
    // win.
    for (const auto& member : members) by_name.emplace(member->Name(), member.get());
    return by_name;
  }
  std::vector<Warning> warnings_;
};

template <typename Member>
std::vector<std::shared_ptr<Member>> UserTables(const std::vector<std::shared_ptr<Member>>& all) {
  std::vector<std::shared_ptr<Member>> tables;
  for (const auto& table : all) {
    // Dropped on both sides before the walk, so a system table is reported neither as missing nor
    // as extra.
    if (!IsSystem(*table)) tables.push_back(table);
  }
  return tables;
}

}  // namespace

std::vector<Warning> RemainingDifferences(dao::Database& reference, dao::Database& target) {
  Comparison comparison;
  const auto reference_tables = UserTables(reference.TableDefs().Members());
  const auto target_tables = UserTables(target.TableDefs().Members());
  comparison.Walk<dao::TableDef>(
      reference_tables, target_tables, ChangeObject::kTable, "",
      [&](dao::TableDef& table, dao::TableDef& wanted) {
        // The table pair itself yields no differences; what differs inside it is reported by the
        // two walks as fields and indexes.
        const std::string name = wanted.Name();
        comparison.Walk<dao::Field>(wanted.Fields().Members(), table.Fields().Members(),
                                    ChangeObject::kField, name, FieldDifferences);
        comparison.Walk<dao::Index>(wanted.Indexes().Members(), table.Indexes().Members(),
                                    ChangeObject::kIndex, name, IndexDifferences);
        return Differences{};
      });
  comparison.Walk<dao::Relation>(reference.Relations().Members(), target.Relations().Members(),
                                 ChangeObject::kRelation, "", RelationDifferences);
  return comparison.Take();
}

}  // namespace dbupdate
