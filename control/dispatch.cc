/*
 * Turns a member's name or identifier, together with a kind, into a call on the control. Find
 * scans one constant table for the row that fits both, and Invoke then runs the function pointer
 * stored in that row. The small adapters above the table give getters, setters and methods of
 * different types the one signature the pointer needs, converting between Variant and the member's
 * own type on the way. Lookup needs no control and changes nothing, so a row may be found once and
 * invoked many times. Failures travel to the caller as exceptions from lookup, conversion or the
 * member itself.
 */
#include "control/dispatch.h"

#include <string>

#include "common/text.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"

namespace dbupdate {
namespace {

using K = MemberKind;

// The counter is a template argument rather than a captured value, because the table holds plain
// function pointers and these can carry no state. Each counter in the table therefore gets a
// function of its own, and the argument is ignored.
template <Counter counter>
Variant GetCounter(DBUpdate& c, const Variant&) {
  return c.CounterValue(counter);
}

// Getters and setters of one kind of value, bound to a DBUpdate member.
template <const std::string& (DBUpdate::*get)() const>
Variant GetText(DBUpdate& c, const Variant&) {
  return (c.*get)();
}
// The conversion runs before the setter is entered, so an argument that cannot be converted leaves
// the property as it was. The empty Variant returned only satisfies the shared signature. The
// Boolean and number setters below work the same way.
template <void (DBUpdate::*put)(std::string)>
Variant PutText(DBUpdate& c, const Variant& v) {
  (c.*put)(ToText(v));
  return {};
}
template <bool (DBUpdate::*get)() const>
Variant GetBoolean(DBUpdate& c, const Variant&) {
  return (c.*get)();
}
template <void (DBUpdate::*put)(bool)>
Variant PutBoolean(DBUpdate& c, const Variant& v) {
  (c.*put)(ToBoolean(v));
  return {};
}
template <int32_t (DBUpdate::*get)() const>
Variant GetNumber(DBUpdate& c, const Variant&) {
  return (c.*get)();
}
// Two checks apply in turn: the text "3" becomes 3 and is handed to the setter, "English" fails in
// ToInt32 and never gets there, and a number such as 7 for Language converts but is then refused
// by the setter.
template <void (DBUpdate::*put)(int32_t)>
Variant PutNumber(DBUpdate& c, const Variant& v) {
  (c.*put)(ToInt32(v));
  return {};
}

Variant GetElapsedTime(DBUpdate& c, const Variant&) { return c.ElapsedTime(); }
Variant CallShowSummary(DBUpdate& c, const Variant&) {
  c.ShowSummary();
  return {};
}
Variant CallAbout(DBUpdate& c, const Variant&) {
  c.About();
  return {};
}
// Nothing is caught here, so an error raised by the update's own checks reaches the caller with
// its number unchanged.
Variant CallUpdate(DBUpdate& c, const Variant&) {
  c.Update();
  return {};
}

// A readable and writable property takes two rows with the same name and identifier, told apart by
// kind; a row with kGet alone makes it read-only. The 33 names, ten of them with both rows, give
// 43 entries. Row order is visible through DispatchMembers and has to stay that of the type
// library, with the get before the put. Keep both rows of a pair in step when changing a name,
// identifier or help string, since nothing links them.
constexpr DispatchMember kMembers[] = {
    {"DBRef", 0x6803001D, K::kGet, "Specifies the reference database file.", false,
     GetText<&DBUpdate::DBRef>},
    {"DBRef", 0x6803001D, K::kPut, "Specifies the reference database file.", false,
     PutText<&DBUpdate::SetDBRef>},
    {"DBToUpdate", 0x6803001C, K::kGet, "Specifies the database file for updating.", false,
     GetText<&DBUpdate::DBToUpdate>},
    {"DBToUpdate", 0x6803001C, K::kPut, "Specifies the database file for updating.", false,
     PutText<&DBUpdate::SetDBToUpdate>},
    {"Update", 0x60030020, K::kMethod, "", false, CallUpdate},
    {"AutoShowSummary", 0x6803001B, K::kGet,
     "Shows automatically a summary when the updating is finished.", false,
     GetBoolean<&DBUpdate::AutoShowSummary>},
    {"AutoShowSummary", 0x6803001B, K::kPut,
     "Shows automatically a summary when the updating is finished.", false,
     PutBoolean<&DBUpdate::SetAutoShowSummary>},
    {"ShowSummary", 0x60030021, K::kMethod, "", false, CallShowSummary},
    {"DeletedRelations", 0x6803001A, K::kGet, "", false, GetCounter<Counter::DeletedRelations>},
    {"DeletedTables", 0x68030019, K::kGet, "", false, GetCounter<Counter::DeletedTables>},
    {"DeletedFields", 0x68030018, K::kGet, "", false, GetCounter<Counter::DeletedFields>},
    {"DeletedIndexes", 0x68030017, K::kGet, "", false, GetCounter<Counter::DeletedIndexes>},
    {"AddedFields", 0x68030016, K::kGet, "", true, GetCounter<Counter::AddedFields>},
    {"AddedTables", 0x68030015, K::kGet, "", false, GetCounter<Counter::AddedTables>},
    {"AddedPrimaryKeysFields", 0x68030014, K::kGet, "", false,
     GetCounter<Counter::AddedPrimaryKeysFields>},
    {"AddedPrimaryKeys", 0x68030013, K::kGet, "", false, GetCounter<Counter::AddedPrimaryKeys>},
    {"AddedRelations", 0x68030012, K::kGet, "", false, GetCounter<Counter::AddedRelations>},
    {"AddedRelationsFields", 0x68030011, K::kGet, "", false,
     GetCounter<Counter::AddedRelationsFields>},
    {"AddedIndexesFields", 0x68030010, K::kGet, "", false, GetCounter<Counter::AddedIndexesFields>},
    {"AddedIndexes", 0x6803000F, K::kGet, "", false, GetCounter<Counter::AddedIndexes>},
    {"DeletedRegistersForNullValuesInNewprimaryKeys", 0x6803000E, K::kGet, "", false,
     GetCounter<Counter::DeletedRegistersForNullValuesInNewprimaryKeys>},
    {"UpdatedFields", 0x6803000D, K::kGet, "", false, GetCounter<Counter::UpdatedFields>},
    {"DeletedRegistersForNewReferentialIntegrityRules", 0x6803000C, K::kGet, "", false,
     GetCounter<Counter::DeletedRegistersForNewReferentialIntegrityRules>},
    {"PassesOnPreviousTablesAndRelations", 0x6803000B, K::kGet, "", false,
     GetCounter<Counter::PassesOnPreviousTablesAndRelations>},
    {"PassesOnPreviousTablesFields", 0x6803000A, K::kGet, "", false,
     GetCounter<Counter::PassesOnPreviousTablesFields>},
    {"PassesOnTables", 0x68030009, K::kGet, "", false, GetCounter<Counter::PassesOnTables>},
    {"PassesOnRelationsAndIndexes", 0x68030008, K::kGet, "", false,
     GetCounter<Counter::PassesOnRelationsAndIndexes>},
    {"Language", 0x68030007, K::kGet, "Language of messages may be english or spanish.", false,
     GetNumber<&DBUpdate::Language>},
    {"Language", 0x68030007, K::kPut, "Language of messages may be english or spanish.", false,
     PutNumber<&DBUpdate::SetLanguage>},
    {"RegisterDeletionForWrongValues", 0x68030006, K::kGet,
     "What to do if null values are found when a new primary key is defined, or if there are "
     "values that break new referential intefrity rules.",
     false, GetNumber<&DBUpdate::RegisterDeletionForWrongValues>},
    {"RegisterDeletionForWrongValues", 0x68030006, K::kPut,
     "What to do if null values are found when a new primary key is defined, or if there are "
     "values that break new referential intefrity rules.",
     false, PutNumber<&DBUpdate::SetRegisterDeletionForWrongValues>},
    {"ElapsedTime", 0x68030005, K::kGet, "Time elapsed from the beginning to the end of updating.",
     false, GetElapsedTime},
    {"DBToUpdatePassword", 0x68030004, K::kGet, "Password if object database file have one.", false,
     GetText<&DBUpdate::DBToUpdatePassword>},
    {"DBToUpdatePassword", 0x68030004, K::kPut, "Password if object database file have one.", false,
     PutText<&DBUpdate::SetDBToUpdatePassword>},
    {"DBRefPassword", 0x68030003, K::kGet, "Password if reference database file have one.", false,
     GetText<&DBUpdate::DBRefPassword>},
    {"DBRefPassword", 0x68030003, K::kPut, "Password if reference database file have one.", false,
     PutText<&DBUpdate::SetDBRefPassword>},
    {"RunHide", 0x68030002, K::kGet, "Whether or not to show a form showing the progress.", false,
     GetBoolean<&DBUpdate::RunHide>},
    {"RunHide", 0x68030002, K::kPut, "Whether or not to show a form showing the progress.", false,
     PutBoolean<&DBUpdate::SetRunHide>},
    {"About", kDispidAboutBox, K::kMethod, "", false, CallAbout},
    {"SaveBackup", 0x68030001, K::kGet,
     "If true saves a copy of the original database file with *.bak extension", false,
     GetBoolean<&DBUpdate::SaveBackup>},
    {"SaveBackup", 0x68030001, K::kPut,
     "If true saves a copy of the original database file with *.bak extension", false,
     PutBoolean<&DBUpdate::SetSaveBackup>},
    {"ConvertOldVersions", 0x68030000, K::kGet,
     "Automatically converts old versions (1.0, 1.1, 2.0) of Database to 3.0", false,
     GetBoolean<&DBUpdate::ConvertOldVersions>},
    {"ConvertOldVersions", 0x68030000, K::kPut,
     "Automatically converts old versions (1.0, 1.1, 2.0) of Database to 3.0", false,
     PutBoolean<&DBUpdate::SetConvertOldVersions>},
};

// The member matching (by name or identifier) of the kind; a put asked of a
// member that exists only as a get is a read-only property.
template <typename Matches>
const DispatchMember& Find(Matches matches, MemberKind kind, const std::string& what) {
  // Remembers that a put met a matching get row, but decides nothing until the scan ends. For a
  // put of DBRef the get row comes first and sets the flag, then the put row is found and
  // returned. For DeletedTables no put row follows, so the flag selects the read-only error.
  bool read_only = false;
  for (const DispatchMember& member : kMembers) {
    if (!matches(member)) continue;
    // The reference points into the constant table, so it stays valid for the whole program.
    if (member.kind == kind) return member;
    read_only = read_only || (kind == K::kPut && member.kind == K::kGet);
  }
  // This has to be tested before the general error, which would otherwise hide that the property
  // exists. A get or put of a method leaves the flag false and ends in the general error below.
  if (read_only) throw Error(kErrReadOnlyProperty, GetMessage(kMsgReadOnlyProperty) + what);
  throw Error(kErrMemberNotSupported, GetMessage(kMsgMemberNotSupported) + what);
}

}  // namespace

std::span<const DispatchMember> DispatchMembers() { return kMembers; }

// The error text carries the name as the caller spelled it, not the table's spelling.
const DispatchMember& FindDispatchMember(std::string_view name, MemberKind kind) {
  return Find([name](const DispatchMember& m) { return EqualsIgnoringCase(m.name, name); }, kind,
              std::string(name));
}

// An identifier alone does not settle the row: 0x6803001D fits both the get and the put of DBRef,
// and kind picks between them.
const DispatchMember& FindDispatchMember(int32_t dispid, MemberKind kind) {
  return Find([dispid](const DispatchMember& m) { return m.dispid == dispid; }, kind,
              GetMessage(kMsgWithIdentifier) + std::to_string(dispid));
}

// The row's kind is not looked at here: the argument is passed on as given, and gets and methods
// ignore it. Calling a put row without an argument hands the empty default to the conversion.
Variant Invoke(DBUpdate& control, const DispatchMember& member, const Variant& argument) {
  return member.invoke(control, argument);
}

}  // namespace dbupdate
