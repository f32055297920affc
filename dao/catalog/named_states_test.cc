/*
 * Runs the list's two lookups through series of adds, erases and renames. The exact lookup is
 * judged by pointer, since two states may share a name and only identity tells which was found;
 * the lookup without regard to case is judged by presence alone. In the two table-driven tests the
 * cases share one list and run in order, so each expects what the earlier ones left behind.
 */
#include "dao/catalog/named_states.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dao/catalog/catalog.h"

namespace dbupdate::dao {
namespace {

class NamedStatesTest : public ::testing::Test {
 protected:
  std::shared_ptr<TableState> Add(const std::string& name) {
    auto state = std::make_shared<TableState>();
    state->spec.name = name;
    states_.push_back(state);
    return state;
  }
  // The spec gets its new name before Renamed is called: Renamed reads that name from the spec and
  // scans the list for another holder of the old one. Called first, it would find this same state
  // under the old name again.
  void Rename(TableState& state, const std::string& name) {
    const std::string old = state.spec.name;
    state.spec.name = name;
    states_.Renamed(state, old);
  }

  NamedStates<TableState> states_;
};

TEST_F(NamedStatesTest, EachNameFindsTheFirstStateThatHasItAsTheListChanges) {
  auto a = Add("a");
  auto b = Add("b");
  auto second_a = Add("a");
  auto upper = Add("A");
  EXPECT_EQ(states_.Find("a"), a);
  EXPECT_EQ(states_.Find("A"), upper);
  EXPECT_EQ(states_.Find("c"), nullptr);
  // The name passes to the next state that has it, in list order.
  states_.erase(states_.begin());
  EXPECT_EQ(states_.Find("a"), second_a);
  EXPECT_EQ(states_.list(), (std::vector<std::shared_ptr<TableState>>{b, second_a, upper}));
  states_.pop_back();
  EXPECT_EQ(states_.Find("A"), nullptr);
  states_.clear();
  EXPECT_EQ(states_.Find("b"), nullptr);
  EXPECT_TRUE(states_.empty());
}

TEST_F(NamedStatesTest, ARenamedStateIsFoundByItsNewNameOnly) {
  auto a = Add("a");
  auto b = Add("b");
  auto c = Add("c");
  const struct {
    std::shared_ptr<TableState> state;
    const char* to;
    const char* name;
    std::shared_ptr<TableState> found;
  } cases[] = {
      {b, "x", "x", b},
      {b, "x", "b", nullptr},
      // Taking a name that a later state has, the earlier is found.
      {a, "x", "x", a},
      {a, "a", "x", b},
      {c, "a", "a", a},
      {a, "z", "a", c},
      {c, "c", "a", nullptr},
      {c, "c", "c", c},
  };
  // Rows that only look up a second name repeat the state's current name, and the test skips the
  // rename for them. With list order a, b, c: once b is "x", renaming a to "x" takes the name
  // over, as position 0 comes before 1; renaming a back hands "x" to b again.
  for (const auto& test : cases) {
    if (test.state->spec.name != test.to) Rename(*test.state, test.to);
    EXPECT_EQ(states_.Find(test.name), test.found) << test.to << " then " << test.name;
  }
  EXPECT_EQ(states_.Find("z"), a);
}

// A name is there without regard to case while any state has it, however
// the list changed since.
TEST_F(NamedStatesTest, ANameIsThereIgnoringCaseWhileAnyStateHasIt) {
  auto a = Add("Ab");
  auto second = Add("aB");
  auto c = Add("c");
  // Traces the count kept for the folded name: "Ab" and "aB" make 2, the erase leaves 1, and the
  // rename to "d" leaves 0, so the name is gone until c takes it as "AB".
  const struct {
    std::function<void()> change;
    const char* name;
    bool there;
  } cases[] = {
      {[] {}, "AB", true},
      {[&] { states_.erase(states_.begin()); }, "ab", true},
      {[&] { Rename(*second, "d"); }, "ab", false},
      {[] {}, "D", true},
      {[&] { Rename(*c, "AB"); }, "ab", true},
      {[] {}, "c", false},
      {[&] { states_.pop_back(); }, "aB", false},
      {[&] { states_.clear(); }, "d", false},
  };
  for (const auto& test : cases) {
    test.change();
    EXPECT_EQ(states_.HasIgnoringCase(test.name), test.there) << test.name;
  }
}

}  // namespace
}  // namespace dbupdate::dao
