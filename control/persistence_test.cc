/*
 * Checks how DBUpdate's settings travel through a property bag: which keys are touched and in what
 * order, how values are converted, and what a rejected value leaves behind. The in-memory bag logs
 * its reads and writes, and the fixture collects the control's change notices in notified_, so
 * tests can compare whole sequences and not just final values. Reading has no rollback, which is
 * why the failure tests also check the keys before the bad one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/dbupdate_internal.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/error_from.h"
#include "tests/support/memory_property_bag.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using ::testing::ElementsAre;
using testing::MemoryPropertyBag;

// Spelled out here and not taken from the production table, so that a reordering there fails the
// tests. The introduction flag must stay last: the first test drops the last entry to get the
// expected property puts.
const std::vector<std::string> kKeysInOrder = {"DBRef",
                                               "DBToUpdate",
                                               "DBRefPassword",
                                               "DBToUpdatePassword",
                                               "AutoShowSummary",
                                               "RunHide",
                                               "SaveBackup",
                                               "ConvertOldVersions",
                                               "Language",
                                               "RegisterDeletionForWrongValues",
                                               "pFirstMessageShown"};

// Builds the log expected for the first count keys: "read:" and 2 give "read:DBRef",
// "read:DBToUpdate". The count must not exceed the size of the list, as the indexing is unchecked.
std::vector<std::string> Prefixed(const std::string& prefix, std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(prefix + kKeysInOrder[i]);
  return out;
}

class PersistenceTest : public ::testing::Test {
 protected:
  PersistenceTest() {
    control_.SetPropertyChangedCallback(
        [this](std::string_view name) { notified_.emplace_back(name); });
  }

  // Declared before control_, which takes it at construction; members are built in this order and
  // destroyed in reverse, so the host outlives the control.
  testing::ScriptedHost host_;
  DBUpdate control_{host_};
  std::vector<std::string> notified_;
};

TEST_F(PersistenceTest, EmptyBagReadsEveryKeyInOrderAndGivesTheDefaults) {
  MemoryPropertyBag bag;
  // Values other than the defaults, so that the checks below prove a missing key overwrites a
  // setting instead of leaving it alone.
  control_.SetLanguage(dbuSpanish);
  control_.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  // Drops the notices of the two setters above; only those from ReadProperties are to be compared.
  notified_.clear();
  control_.ReadProperties(bag);
  EXPECT_EQ(bag.log(), Prefixed("read:", kKeysInOrder.size()));
  EXPECT_EQ(control_.Language(), dbuEnglish);
  EXPECT_EQ(control_.RegisterDeletionForWrongValues(), dbuAutoDeletion);
  EXPECT_FALSE(control_.FirstMessageShown());
  // Every key but the introduction flag goes through its property's put.
  std::vector<std::string> puts(kKeysInOrder.begin(), kKeysInOrder.end() - 1);
  EXPECT_EQ(notified_, puts);
}

TEST_F(PersistenceTest, WrittenSettingsReadBackInAnotherControl) {
  control_.SetDBRef("/data/ref.db");
  control_.SetDBToUpdate("/data/app.db");
  control_.SetDBRefPassword("ref secret");
  control_.SetDBToUpdatePassword("app secret");
  control_.SetAutoShowSummary(true);
  control_.SetSaveBackup(true);
  control_.SetLanguage(dbuSpanish);
  control_.SetRegisterDeletionForWrongValues(dbuPromptToUser);
  MemoryPropertyBag bag;
  control_.WriteProperties(bag);
  EXPECT_EQ(bag.log(), Prefixed("write:", kKeysInOrder.size()));
  // The default goes to the bag beside the value, in the key's own kind: for Language the number
  // 1, although the value written is dbuSpanish.
  EXPECT_EQ(bag.DefaultOf("Language"), Variant(int32_t{1}));
  EXPECT_EQ(bag.DefaultOf("DBRef"), Variant(std::string()));
  EXPECT_EQ(bag.DefaultOf("RunHide"), Variant(false));

  // A second control with its own host, so the settings can only have come through the bag.
  // RunHide and ConvertOldVersions were not set above and arrive as false.
  testing::ScriptedHost other_host;
  DBUpdate other(other_host);
  other.ReadProperties(bag);
  EXPECT_EQ(other.DBRef(), "/data/ref.db");
  EXPECT_EQ(other.DBToUpdate(), "/data/app.db");
  EXPECT_EQ(other.DBRefPassword(), "ref secret");
  EXPECT_EQ(other.DBToUpdatePassword(), "app secret");
  EXPECT_TRUE(other.AutoShowSummary());
  EXPECT_FALSE(other.RunHide());
  EXPECT_TRUE(other.SaveBackup());
  EXPECT_FALSE(other.ConvertOldVersions());
  EXPECT_EQ(other.Language(), dbuSpanish);
  EXPECT_EQ(other.RegisterDeletionForWrongValues(), dbuPromptToUser);
  other.SetLanguage(dbuEnglish);
}

TEST_F(PersistenceTest, OutOfRangeValueStopsReadingAtItsKey) {
  struct Case {
    const char* key;
    Variant bad;
    // Reads logged up to and including the bad key: Language is the ninth key,
    // RegisterDeletionForWrongValues the tenth.
    std::size_t keys_read;
  };
  // The text "-1" is converted to a number first and then refused for its range, so it fails with
  // the same error as the plain number 5.
  const Case cases[] = {{"Language", int32_t{5}, 9},
                        {"Language", std::string("-1"), 9},
                        {"RegisterDeletionForWrongValues", int32_t{4}, 10}};
  for (const Case& c : cases) {
    testing::ScriptedHost host;
    DBUpdate control(host);
    MemoryPropertyBag bag;
    bag.Set("DBRef", std::string("/data/ref.db"));
    bag.Set("ConvertOldVersions", true);
    bag.Set("RegisterDeletionForWrongValues", int32_t{dbuAbortUpdate});
    bag.Set("pFirstMessageShown", true);
    // Must follow the valid values above: in the third case it replaces the dbuAbortUpdate stored
    // under the same key.
    bag.Set(c.key, c.bad);
    EXPECT_EQ(testing::ErrorNumberOf([&] { control.ReadProperties(bag); }), kErrWrongValue)
        << c.key;
    EXPECT_EQ(bag.log(), Prefixed("read:", c.keys_read)) << c.key;
    // Keys before the bad one keep what was read; the error does not undo them.
    EXPECT_EQ(control.DBRef(), "/data/ref.db");
    EXPECT_TRUE(control.ConvertOldVersions());
    EXPECT_EQ(control.Language(), dbuEnglish);
    // The bag holds true, but the flag's key is the last and reading stopped before it.
    EXPECT_FALSE(control.FirstMessageShown());
    // With a bad Language the next key is not reached, so the bag's dbuAbortUpdate has no effect.
    if (c.keys_read == 9) {
      EXPECT_EQ(control.RegisterDeletionForWrongValues(), dbuAutoDeletion);
    }
  }
}

TEST_F(PersistenceTest, IntroductionFlagIsStoredDirectlyWithoutNotice) {
  MemoryPropertyBag bag;
  bag.Set("pFirstMessageShown", std::string("True"));
  control_.ReadProperties(bag);
  EXPECT_TRUE(control_.FirstMessageShown());
  // ReadProperties assigns this flag to its member instead of going through PutProperty, so no
  // notice is sent.
  EXPECT_EQ(std::count(notified_.begin(), notified_.end(), "pFirstMessageShown"), 0);
  MemoryPropertyBag written;
  control_.WriteProperties(written);
  EXPECT_EQ(written.Get("pFirstMessageShown"), Variant(true));
}

TEST_F(PersistenceTest, ValuesOfAnotherKindAreConvertedToTheKeysKind) {
  MemoryPropertyBag bag;
  // Traced by kind: 42 becomes the text "42", the text "-1" becomes true, and the text "0" becomes
  // the number 0, which is dbuSpanish. The fourth value is refused, but its key comes after these
  // three, so they are already stored when the error is thrown.
  bag.Set("DBRef", int32_t{42});
  bag.Set("RunHide", std::string("-1"));
  bag.Set("Language", std::string("0"));
  bag.Set("RegisterDeletionForWrongValues", true);  // True is -1: out of range
  EXPECT_THROW(control_.ReadProperties(bag), Error);
  EXPECT_EQ(control_.DBRef(), "42");
  EXPECT_TRUE(control_.RunHide());
  EXPECT_EQ(control_.Language(), dbuSpanish);
  control_.SetLanguage(dbuEnglish);
}

TEST_F(PersistenceTest, TextThatIsNoNumberIsATypeMismatch) {
  MemoryPropertyBag bag;
  // The conversion fails before the property's put is reached, hence a type mismatch and not a
  // wrong value.
  bag.Set("SaveBackup", std::string("sometimes"));
  EXPECT_EQ(testing::ErrorNumberOf([&] { control_.ReadProperties(bag); }), kErrTypeMismatch);
}

TEST_F(PersistenceTest, ReadingDuringARunLeavesTheLockedPropertiesAlone) {
  MemoryPropertyBag bag;
  bag.Set("DBRef", std::string("/elsewhere.db"));
  bag.Set("RunHide", true);
  // Puts the control in the state of a run without starting one. The put of DBRef is then ignored
  // without an error, while RunHide is still accepted.
  DBUpdateInternal::SetUpdating(control_, true);
  control_.ReadProperties(bag);
  EXPECT_EQ(control_.DBRef(), "");
  EXPECT_TRUE(control_.RunHide());
}

}  // namespace
}  // namespace dbupdate
