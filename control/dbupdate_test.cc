/*
 * Exercises the control's properties against a scripted host, without running an update. The
 * fixture records each property notification in notified_, and tests clear it just before the
 * write they examine. Several tests walk the dispatch table, pairing each put with the get of the
 * same name, so a property added there is covered too. A run is imitated by setting the updating
 * flag through DBUpdateInternal.
 */
#include "dbupdate/dbupdate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/dbupdate_internal.h"
#include "control/dispatch.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "messages/catalogue.h"
#include "tests/support/error_from.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DBUpdateTest : public ::testing::Test {
 protected:
  DBUpdateTest() {
    // The callback captures the fixture, whose members are all built by the time this body runs.
    control_.SetPropertyChangedCallback(
        [this](std::string_view name) { notified_.emplace_back(name); });
  }

  // Takes the setter as a member pointer, so one check serves language, policy and memory budget.
  // The expected text is passed in because it depends on the language in force.
  void ExpectWrongValue(void (DBUpdate::*put)(int32_t), int32_t value, const char* text) {
    notified_.clear();
    const Error e = testing::ErrorFrom([&] { (control_.*put)(value); });
    EXPECT_EQ(e.number(), kErrWrongValue) << value;
    EXPECT_EQ(e.description(), text);
    EXPECT_TRUE(e.source().empty());
    // A refused value must throw before the setter notifies.
    EXPECT_THAT(notified_, IsEmpty());
  }

  // Declared before control_, which keeps a reference to it and so must be destroyed first.
  testing::ScriptedHost host_;
  DBUpdate control_{host_};
  std::vector<std::string> notified_;
};

// A value for a put of each kind that differs from the control's default.
Variant ChangedValueFor(const DispatchMember& get, DBUpdate& control) {
  // Derived from the current value, so a put that does nothing cannot pass for a write.
  const Variant current = Invoke(control, get);
  if (std::holds_alternative<bool>(current)) return !std::get<bool>(current);
  // English, 1, becomes 0 and a 0 becomes 1, which keeps the language within its accepted range.
  if (std::holds_alternative<int32_t>(current)) return std::get<int32_t>(current) == 0 ? 1 : 0;
  return std::string("changed ") + std::string(get.name);
}

TEST_F(DBUpdateTest, NewControlIsEnglishWithEveryOtherSettingEmpty) {
  // The fixture's control has already set English; Spanish is put in its place so that the check
  // below proves the new control sets it itself.
  SetLanguageBase(kSpanishBase);
  DBUpdate fresh(host_);
  EXPECT_EQ(LanguageBase(), kEnglishBase);
  EXPECT_EQ(fresh.Language(), dbuEnglish);
  EXPECT_EQ(fresh.RegisterDeletionForWrongValues(), dbuAutoDeletion);
  EXPECT_FALSE(fresh.AutoShowSummary() || fresh.RunHide() || fresh.SaveBackup() ||
               fresh.ConvertOldVersions() || fresh.FirstMessageShown());
  EXPECT_EQ(fresh.DBRef() + fresh.DBToUpdate() + fresh.DBRefPassword() + fresh.DBToUpdatePassword(),
            "");
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    EXPECT_EQ(fresh.CounterValue(static_cast<Counter>(i)), 0) << kCounterNames[i];
  }
  EXPECT_FALSE(DBUpdateInternal::Updating(fresh));
  // Building a control must not call the host at all.
  EXPECT_THAT(host_.calls(), IsEmpty());
}

TEST_F(DBUpdateTest, EveryAcceptedWriteNotifiesUnderThePropertyName) {
  for (const DispatchMember& put : DispatchMembers()) {
    if (put.kind != MemberKind::kPut) continue;
    const DispatchMember& get = FindDispatchMember(put.name, MemberKind::kGet);
    // Worked out before the clear and the put, while the get still returns the old value.
    const Variant value = ChangedValueFor(get, control_);
    notified_.clear();
    Invoke(control_, put, value);
    EXPECT_EQ(Invoke(control_, get), value) << put.name;
    // Exactly one notification is expected, under the name used by the dispatch table.
    EXPECT_THAT(notified_, ElementsAre(std::string(put.name)));
  }
}

TEST_F(DBUpdateTest, DuringARunOnlyTheFileAndPolicyPropertiesAreLocked) {
  const std::vector<std::string> locked = {"DBRef", "DBToUpdate", "DBToUpdatePassword",
                                           "DBRefPassword", "RegisterDeletionForWrongValues"};
  // Only the flag is raised; no engine or database is involved.
  DBUpdateInternal::SetUpdating(control_, true);
  for (const DispatchMember& put : DispatchMembers()) {
    if (put.kind != MemberKind::kPut) continue;
    const DispatchMember& get = FindDispatchMember(put.name, MemberKind::kGet);
    // Kept to compare with afterwards: a locked property must still return it, while an unlocked
    // one returns the new value.
    const Variant before = Invoke(control_, get);
    const Variant value = ChangedValueFor(get, control_);
    notified_.clear();
    Invoke(control_, put, value);
    const bool is_locked = std::find(locked.begin(), locked.end(), put.name) != locked.end();
    EXPECT_EQ(Invoke(control_, get), is_locked ? before : value) << put.name;
    EXPECT_EQ(notified_.size(), is_locked ? 0u : 1u) << put.name;
  }
  DBUpdateInternal::SetUpdating(control_, false);
  // Shows that the lock goes with the flag and leaves nothing behind.
  control_.SetDBRef("after the run");
  EXPECT_EQ(control_.DBRef(), "after the run");
}

TEST_F(DBUpdateTest, PolicyWriteDuringARunIsIgnoredEvenWhenOutOfRange) {
  DBUpdateInternal::SetUpdating(control_, true);
  control_.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  // Outside a run, 9 would throw; here the lock is tested first, so the call returns quietly.
  control_.SetRegisterDeletionForWrongValues(9);
  EXPECT_EQ(control_.RegisterDeletionForWrongValues(), dbuAutoDeletion);
  EXPECT_THAT(notified_, IsEmpty());
}

TEST_F(DBUpdateTest, OutOfRangeLanguageRaisesWrongValueAndKeepsTheOldValue) {
  ExpectWrongValue(&DBUpdate::SetLanguage, 2, "Wrong value");
  ExpectWrongValue(&DBUpdate::SetLanguage, -1, "Wrong value");
  EXPECT_EQ(control_.Language(), dbuEnglish);
  EXPECT_EQ(LanguageBase(), kEnglishBase);
  control_.SetLanguage(dbuSpanish);
  // The error text comes from the language set just before, so the same wrong value now reads in
  // Spanish.
  ExpectWrongValue(&DBUpdate::SetLanguage, 2, "El valor es incorrecto");
  EXPECT_EQ(control_.Language(), dbuSpanish);
  EXPECT_EQ(LanguageBase(), kSpanishBase);
  // The language outlives this control, so English is put back for whatever runs next.
  control_.SetLanguage(dbuEnglish);
}

TEST_F(DBUpdateTest, OutOfRangePolicyRaisesWrongValueAndKeepsTheOldValue) {
  // Set to something other than the default, so that a reset to the default would be noticed.
  control_.SetRegisterDeletionForWrongValues(dbuAbortUpdate);
  ExpectWrongValue(&DBUpdate::SetRegisterDeletionForWrongValues, -1, "Wrong value");
  ExpectWrongValue(&DBUpdate::SetRegisterDeletionForWrongValues, 4, "Wrong value");
  EXPECT_EQ(control_.RegisterDeletionForWrongValues(), dbuAbortUpdate);
}

TEST_F(DBUpdateTest, AMemoryBudgetBelowOneMebibyteRaisesWrongValueAndKeepsTheOldValue) {
  EXPECT_EQ(control_.MemoryBudget(), 64);
  // Moves off the default of 64, so that the last check tells a kept value from a restored
  // default.
  control_.SetMemoryBudget(512);
  ExpectWrongValue(&DBUpdate::SetMemoryBudget, 0, "Wrong value");
  ExpectWrongValue(&DBUpdate::SetMemoryBudget, -64, "Wrong value");
  EXPECT_EQ(control_.MemoryBudget(), 512);
}

TEST_F(DBUpdateTest, LanguageIsSharedByEveryControlAndTheLastWriterWins) {
  DBUpdate other(host_);
  control_.SetLanguage(dbuSpanish);
  EXPECT_EQ(GetMessage(23), "El valor es incorrecto");
  other.SetLanguage(dbuEnglish);
  EXPECT_EQ(GetMessage(23), "Wrong value");
  // Each control remembers the language it was given, though messages follow the last one set:
  // control_ still says Spanish while the text is English.
  EXPECT_EQ(control_.Language(), dbuSpanish);
  EXPECT_EQ(other.Language(), dbuEnglish);
}

TEST_F(DBUpdateTest, EngineWritesCountersAndReadsThePolicyThroughTheLink) {
  engine::ControlLink& link = DBUpdateInternal::Link(control_);
  control_.SetRegisterDeletionForWrongValues(dbuNoCreate);
  EXPECT_EQ(link.RegisterDeletionForWrongValues(), dbuNoCreate);
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    // Gives each counter its own value, negatives included: counter 0 gets -5 and counter 5 gets
    // 0. Two swapped counters would therefore show up.
    link.SetCounterValue(static_cast<Counter>(i), static_cast<int32_t>(i) - 5);
  }
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    const Counter counter = static_cast<Counter>(i);
    EXPECT_EQ(control_.CounterValue(counter), static_cast<int32_t>(i) - 5) << kCounterNames[i];
    // Reads the counter again by name, which also checks that kCounterNames is in the order of the
    // enum.
    EXPECT_EQ(GetProperty(control_, kCounterNames[i]), Variant(static_cast<int32_t>(i) - 5));
  }
  EXPECT_EQ(&link.host(), &host_);
  // The policy write is the only one notified; counter writes through the link are silent.
  EXPECT_THAT(notified_, ElementsAre("RegisterDeletionForWrongValues"));
}

}  // namespace
}  // namespace dbupdate
