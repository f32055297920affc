/*
 * Checks the dispatch table against a second, handwritten list of the interface, then calls
 * members through it on a control with a scripted host. The calls cover both ways of finding a
 * member, the conversion of arguments, and the error numbers for wrong names, kinds and values.
 * Because the list is kept apart from the table, an intended change to the interface has to be
 * made in both places.
 */
#include "control/dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "control/dbupdate_internal.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/error_from.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using testing::ErrorNumberOf;

using ::testing::ElementsAre;
using ::testing::StartsWith;

// One entry stands for a whole property or method, so a property with "gp" covers two rows of the
// table. Identifiers are literals here, including the one for About, so that a changed constant
// does not pass unnoticed.
struct Expected {
  const char* name;
  int32_t dispid;
  const char* access;  // "g", "gp" or "m"
  const char* help;
};

// The interface in type-library order, written out apart from the table.
const Expected kInterface[] = {
    {"DBRef", 0x6803001D, "gp", "Specifies the reference database file."},
    {"DBToUpdate", 0x6803001C, "gp", "Specifies the database file for updating."},
    {"Update", 0x60030020, "m", ""},
    {"AutoShowSummary", 0x6803001B, "gp",
     "Shows automatically a summary when the updating is finished."},
    {"ShowSummary", 0x60030021, "m", ""},
    {"DeletedRelations", 0x6803001A, "g", ""},
    {"DeletedTables", 0x68030019, "g", ""},
    {"DeletedFields", 0x68030018, "g", ""},
    {"DeletedIndexes", 0x68030017, "g", ""},
    {"AddedFields", 0x68030016, "g", ""},
    {"AddedTables", 0x68030015, "g", ""},
    {"AddedPrimaryKeysFields", 0x68030014, "g", ""},
    {"AddedPrimaryKeys", 0x68030013, "g", ""},
    {"AddedRelations", 0x68030012, "g", ""},
    {"AddedRelationsFields", 0x68030011, "g", ""},
    {"AddedIndexesFields", 0x68030010, "g", ""},
    {"AddedIndexes", 0x6803000F, "g", ""},
    {"DeletedRegistersForNullValuesInNewprimaryKeys", 0x6803000E, "g", ""},
    {"UpdatedFields", 0x6803000D, "g", ""},
    {"DeletedRegistersForNewReferentialIntegrityRules", 0x6803000C, "g", ""},
    {"PassesOnPreviousTablesAndRelations", 0x6803000B, "g", ""},
    {"PassesOnPreviousTablesFields", 0x6803000A, "g", ""},
    {"PassesOnTables", 0x68030009, "g", ""},
    {"PassesOnRelationsAndIndexes", 0x68030008, "g", ""},
    {"Language", 0x68030007, "gp", "Language of messages may be english or spanish."},
    {"RegisterDeletionForWrongValues", 0x68030006, "gp",
     "What to do if null values are found when a new primary key is defined, or if there are "
     "values that break new referential intefrity rules."},
    {"ElapsedTime", 0x68030005, "g", "Time elapsed from the beginning to the end of updating."},
    {"DBToUpdatePassword", 0x68030004, "gp", "Password if object database file have one."},
    {"DBRefPassword", 0x68030003, "gp", "Password if reference database file have one."},
    {"RunHide", 0x68030002, "gp", "Whether or not to show a form showing the progress."},
    {"About", -552, "m", ""},
    {"SaveBackup", 0x68030001, "gp",
     "If true saves a copy of the original database file with *.bak extension"},
    {"ConvertOldVersions", 0x68030000, "gp",
     "Automatically converts old versions (1.0, 1.1, 2.0) of Database to 3.0"},
};

TEST(DispatchTest, TableIsTheInterfaceInTypeLibraryOrder) {
  std::vector<std::tuple<std::string, int32_t, MemberKind, std::string>> expected;
  for (const Expected& e : kInterface) {
    // Each letter yields one expected row: "gp" for DBRef gives a get and then a put with the same
    // identifier and help, while "m" for Update gives a single method row. The order of the
    // letters thus fixes the order of the two rows in the table.
    for (char access : std::string(e.access)) {
      const MemberKind kind = access == 'g'   ? MemberKind::kGet
                              : access == 'p' ? MemberKind::kPut
                                              : MemberKind::kMethod;
      expected.emplace_back(e.name, e.dispid, kind, e.help);
    }
  }
  std::vector<std::tuple<std::string, int32_t, MemberKind, std::string>> actual;
  for (const DispatchMember& m : DispatchMembers()) {
    actual.emplace_back(std::string(m.name), m.dispid, m.kind, std::string(m.help));
    // The list has no column for this flag, so it is checked here: AddedFields must have it and no
    // other row may.
    EXPECT_EQ(m.user_interface_default, m.name == "AddedFields") << m.name;
  }
  EXPECT_EQ(actual, expected);
  // The comparison above would still pass if a row were dropped from both lists; the fixed count
  // would not.
  EXPECT_EQ(DispatchMembers().size(), 43u);
}

TEST(DispatchTest, CallsByNameInAnyCaseAndByIdentifierReachTheSameMember) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  PutProperty(control, "dbref", std::string("/data/ref.db"));
  EXPECT_EQ(Invoke(control, FindDispatchMember(0x6803001D, MemberKind::kGet)),
            Variant(std::string("/data/ref.db")));
  // Text is passed to a numeric property on purpose: the put converts "3", and the get below
  // returns it as an int32_t.
  Invoke(control, FindDispatchMember(0x68030006, MemberKind::kPut), std::string("3"));
  EXPECT_EQ(GetProperty(control, "REGISTERDELETIONFORWRONGVALUES"), Variant(int32_t{3}));
  PutProperty(control, "RunHide", std::string("True"));
  EXPECT_EQ(GetProperty(control, "RunHide"), Variant(true));
  // Counters have no put row, so the test sets one through the control's internals.
  DBUpdateInternal::Link(control).SetCounterValue(Counter::AddedIndexes, 7);
  EXPECT_EQ(Invoke(control, FindDispatchMember(0x6803000F, MemberKind::kGet)), Variant(7));
}

TEST(DispatchTest, ShowSummaryMethodShowsTheBox) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  host.AnswerMessageBox(kMbResultOk);
  Invoke(control, FindDispatchMember(0x60030021, MemberKind::kMethod));
  // Exactly one call is expected, and only the start of its text is fixed, so later lines of the
  // summary may change without touching this test.
  EXPECT_THAT(host.calls(), ElementsAre(StartsWith("box:0:Deleted relations: 0\r\n")));
}

TEST(DispatchTest, UpdateMethodRunsTheUpdateWithItsChecks) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  // A fresh control fails with 4567, and once a reference path is set the number becomes 4568.
  // This shows that the method reaches the update's real checks, by name and by identifier alike,
  // and that their numbers pass through dispatch unchanged.
  EXPECT_EQ(ErrorNumberOf([&] { CallMethod(control, "Update"); }), 4567);
  control.SetDBRef("/nowhere/ref.db");
  EXPECT_EQ(
      ErrorNumberOf([&] { Invoke(control, FindDispatchMember(0x60030020, MemberKind::kMethod)); }),
      4568);
}

TEST(DispatchTest, WrongCallsRaiseTheirNumbers) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  EXPECT_EQ(ErrorNumberOf([&] { PutProperty(control, "DeletedTables", 3); }), kErrReadOnlyProperty);
  // The value plays no part: the lookup throws before any argument is converted.
  EXPECT_EQ(ErrorNumberOf([&] { PutProperty(control, "ElapsedTime", std::string("1")); }),
            kErrReadOnlyProperty);
  EXPECT_EQ(ErrorNumberOf([&] { GetProperty(control, "NoSuchMember"); }), kErrMemberNotSupported);
  EXPECT_EQ(ErrorNumberOf([&] { FindDispatchMember(0x12345, MemberKind::kGet); }),
            kErrMemberNotSupported);
  // The name exists, but only as a method, so asking for it as a get counts as not supported.
  EXPECT_EQ(ErrorNumberOf([&] { GetProperty(control, "ShowSummary"); }), kErrMemberNotSupported);
  // The row is found this time, and the failure comes from converting the text to a number.
  EXPECT_EQ(ErrorNumberOf([&] { PutProperty(control, "Language", std::string("English")); }),
            kErrTypeMismatch);
  // 7 converts without trouble, so it is the setter that refuses it.
  EXPECT_EQ(ErrorNumberOf([&] { PutProperty(control, "Language", 7); }), kErrWrongValue);
  // Neither failed put may leave a trace: the language is still the one the control started with.
  EXPECT_EQ(GetProperty(control, "Language"), Variant(int32_t{dbuEnglish}));
}

}  // namespace
}  // namespace dbupdate
