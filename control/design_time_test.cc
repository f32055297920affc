/*
 * Runs a control against a scripted host and checks which calls reach that host when the control
 * is shown, reloaded from saved settings or asked for its about box. TakeCalls hands over the
 * recorded calls and empties the record, so a test takes away what earlier steps left before the
 * step it checks. Two controls given the same host share its stored settings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/dispatch.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/ini_property_bag.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr const char* kRead = "setting:read:Quorvel/Main/FirstMessage";
constexpr const char* kWrite = "setting:write:Quorvel/Main/FirstMessage=1";

struct ShowCase {
  const char* name;
  // Without a value the setting is absent, which is a different case from a stored "0", though
  // both lead to the introduction.
  std::optional<std::string> stored;
  bool ticked;
  std::vector<std::string> calls;
};

TEST(DesignTimeTest, TheFirstShowAsksForTheIntroductionAsTheSettingSays) {
  // Text that reads as a non-zero number suppresses the introduction: " 7" does so despite its
  // leading space, while "yes" counts like zero.
  const ShowCase cases[] = {
      {"absent, unticked", std::nullopt, false, {kRead, "introduction"}},
      {"absent, ticked", std::nullopt, true, {kRead, "introduction", kWrite}},
      {"zero", "0", true, {kRead, "introduction", kWrite}},
      {"not a number", "yes", false, {kRead, "introduction"}},
      {"one", "1", true, {kRead}},
      {"other number", " 7", false, {kRead}},
  };
  for (const ShowCase& c : cases) {
    testing::ScriptedHost host;
    if (c.stored) host.PresetSetting("Quorvel", "Main", "FirstMessage", *c.stored);
    host.AnswerIntroduction(c.ticked);
    DBUpdate control(host);
    std::vector<std::string> notified;
    control.SetPropertyChangedCallback([&](std::string_view p) { notified.emplace_back(p); });
    host.TakeCalls();
    control.OnShow();
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(c.calls)) << c.name;
    EXPECT_TRUE(control.FirstMessageShown()) << c.name;
    EXPECT_THAT(notified, ElementsAre("pFirstMessageShown")) << c.name;
    control.OnShow();
    // The first show set the flag, so the second does not even read the setting.
    EXPECT_TRUE(host.TakeCalls().empty()) << c.name << ": a second show asks again";
  }
}

TEST(DesignTimeTest, AnUntickedBoxNeverClearsAnEarlierOne) {
  testing::ScriptedHost host;
  host.AnswerIntroduction(true);
  DBUpdate first(host);
  first.OnShow();
  host.AnswerIntroduction(false);
  DBUpdate second(host);
  host.TakeCalls();
  second.OnShow();
  // The first control's ticked answer stored the setting, so the second stops after reading it.
  EXPECT_THAT(host.TakeCalls(), ElementsAre(kRead));
  EXPECT_TRUE(second.FirstMessageShown());
}

TEST(DesignTimeTest, TheFlagTravelsWithTheSavedSettings) {
  testing::ScriptedHost host;
  DBUpdate placed(host);
  placed.OnShow();
  IniPropertyBag bag;
  placed.WriteProperties(bag);
  DBUpdate loaded(host);
  loaded.ReadProperties(bag);
  host.TakeCalls();
  loaded.OnShow();
  // Even a settings read would fail this, so the flag has to come from the bag.
  EXPECT_TRUE(host.TakeCalls().empty()) << "a saved control shows the introduction again";
}

TEST(DesignTimeTest, AboutShowsTheBoxByNameAndByIdentifier) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  host.TakeCalls();
  control.About();
  CallMethod(control, "about");
  Invoke(control, FindDispatchMember(kDispidAboutBox, MemberKind::kMethod));
  EXPECT_THAT(host.TakeCalls(), ElementsAre("about", "about", "about"));
}

class FailingAboutHost : public testing::ScriptedHost {
 public:
  // This is not an Error, so About has to contain other exceptions too.
  void ShowAboutBox() override { throw std::runtime_error("no display"); }
};

TEST(DesignTimeTest, AboutRaisesNothingWhenTheBoxFails) {
  FailingAboutHost host;
  DBUpdate control(host);
  EXPECT_NO_THROW(control.About());
  EXPECT_NO_THROW(CallMethod(control, "About"));
}

}  // namespace
}  // namespace dbupdate
