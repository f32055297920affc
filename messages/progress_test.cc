/*
 * Exercises ShowProgress against a host that logs its window and event calls, so comparing a whole
 * list checks the order as well. The bodies run in OnFreshThread, because the saved text is per
 * thread and would leak from case to case. No scope here is given a stop request, so CheckForStop
 * returns at once and adds nothing to the lists.
 */
#include "messages/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "dbupdate/error.h"
#include "dbupdate/error_numbers.h"
#include "tests/support/error_from.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using ::testing::ElementsAre;
using testing::ScriptedHost;

// The saved text belongs to the thread, so each case runs on a fresh thread
// to start from an empty one.
template <typename Body>
void OnFreshThread(Body body) {
  std::thread thread(body);
  // Joining here keeps locals captured by reference, such as the case table, alive while the body
  // runs.
  thread.join();
}

TEST(ShowProgressTest, PlainTextSetsLineAdvancesIconThenFrontAndEvents) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    ShowProgress("Verifying table 1");
    EXPECT_THAT(host.calls(),
                ElementsAre("window:new", "text:Verifying table 1", "icon:1", "front", "events"));
  });
}

TEST(ShowProgressTest, HashOnlyAdvancesTheIcon) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    ShowProgress("a");
    // Drops the calls for "a", which took icon 1; "#" then moves to 2 without a text call.
    host.TakeCalls();
    ShowProgress("#");
    EXPECT_THAT(host.calls(), ElementsAre("icon:2", "front", "events"));
    EXPECT_EQ(host.window()->Text(), "a");
  });
}

TEST(ShowProgressTest, BarCommandsDriveTheBarWithoutAdvancingTheIcon) {
  struct Case {
    const char* text;
    const char* call;
  };
  // -1.4 rounds to -1 and shows the bar; -2.5 is a half and goes to the even -2, which hides it.
  // No readable number counts as 0, a plain position.
  const Case cases[] = {
      {"|-1", "bar:show"},        {"|-2", "bar:hide"},     {"|-3", "bar:max 3"},
      {"|-5000", "bar:max 5000"}, {"|0", "bar:value 0"},   {"|7", "bar:value 7"},
      {"|2.5", "bar:value 2"},    {"|3.5", "bar:value 4"}, {"|", "bar:value 0"},
      {"|abc", "bar:value 0"},    {"|-1.4", "bar:show"},   {"|-2.5", "bar:hide"},
      {"|12abc", "bar:value 12"},
  };
  OnFreshThread([&cases] {
    for (const Case& c : cases) {
      ScriptedHost host;
      ProgressHostScope scope(host);
      // Creates the window up front so that window:new stays out of the compared list.
      host.ProgressWindowInstance();
      host.TakeCalls();
      ShowProgress(c.text);
      EXPECT_THAT(host.calls(), ElementsAre(c.call, "front", "events")) << c.text;
    }
  });
}

TEST(ShowProgressTest, PositionBeyondTheMaximumIsRefusedByTheBar) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    ShowProgress("|-3");
    EXPECT_EQ(testing::ErrorNumberOf([&] { ShowProgress("|4"); }), kErrInvalidPropertyValue);
    EXPECT_EQ(host.window()->bar_value(), 0);
  });
}

TEST(ShowProgressTest, AtBeforeAnyTextEmptiesTheLine) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    host.ProgressWindowInstance().SetText("Reading information...");
    // Text set directly on the window bypasses ShowProgress, so nothing has been saved on this
    // thread and "@" brings back an empty line.
    ShowProgress("@");
    EXPECT_EQ(host.window()->Text(), "");
    EXPECT_EQ(host.window()->icon_frame(), 1);
  });
}

TEST(ShowProgressTest, OnlyOneTextIsSaved) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    host.ProgressWindowInstance().SetText("before");
    ShowProgress("first");
    // Saves "first" over "before": there is one slot, not a stack.
    ShowProgress("second");
    ShowProgress("@");
    EXPECT_EQ(host.window()->Text(), "first");
  });
}

TEST(ShowProgressTest, SavedTextOutlivesTheWindowAndTheRun) {
  OnFreshThread([] {
    {
      ScriptedHost host;
      ProgressHostScope scope(host);
      ShowProgress("first run");
      // This call is what saves "first run"; its own text is shown but not saved.
      ShowProgress("last of first run");
    }
    ScriptedHost host;
    ProgressHostScope scope(host);
    ShowProgress("@");
    EXPECT_EQ(host.window()->Text(), "first run");
  });
}

TEST(ShowProgressTest, TextMerelyContainingReservedCharactersIsPlain) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    // A command is the whole text, or a bar as the very first character, so the blank in " |5"
    // makes it plain.
    for (const char* text : {"#1", "a@b", "@@", " |5", "##"}) {
      ShowProgress(text);
      EXPECT_EQ(host.window()->Text(), text);
    }
  });
}

TEST(ShowProgressTest, IconCyclesAndANewWindowStartsAgain) {
  OnFreshThread([] {
    ScriptedHost host;
    ProgressHostScope scope(host);
    // The bar command takes no frame, so six calls give five icons, and the fourth wraps round to
    // the first frame.
    for (const char* text : {"a", "#", "@", "#", "|5", "b"}) ShowProgress(text);
    EXPECT_THAT(host.CallsStartingWith("icon:"),
                ElementsAre("icon:1", "icon:2", "icon:3", "icon:1", "icon:2"));
    host.UnloadProgressWindow();
    host.TakeCalls();
    ShowProgress("#");
    EXPECT_THAT(host.CallsStartingWith("icon:"), ElementsAre("icon:1"));
  });
}

TEST(ShowProgressTest, WithoutAHostOnTheThreadRaisesObjectNotSet) {
  OnFreshThread(
      [] { EXPECT_EQ(testing::ErrorNumberOf([&] { ShowProgress("a"); }), kErrObjectNotSet); });
}

TEST(ShowProgressTest, ScopesNest) {
  OnFreshThread([] {
    ScriptedHost outer;
    ProgressHostScope outer_scope(outer);
    {
      ScriptedHost inner;
      ProgressHostScope inner_scope(inner);
      ShowProgress("inner");
      EXPECT_EQ(inner.window()->Text(), "inner");
    }
    // Reaches outer again because the inner scope's destructor has put it back.
    ShowProgress("outer");
    EXPECT_EQ(outer.window()->Text(), "outer");
  });
}

}  // namespace
}  // namespace dbupdate
