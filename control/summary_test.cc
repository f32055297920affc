/*
 * Checks the summary text and its elapsed-time line against fixed start and end dates, so no
 * result depends on the clock. The elapsed-time tests call ElapsedTimeText directly; the summary
 * tests build a control over a scripted host, which records calls and gives the message box an
 * answer set beforehand. The language is shared state, so a test that switches to Spanish switches
 * back to English before it ends.
 */
#include "control/summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "control/dbupdate_internal.h"
#include "dbupdate/dbupdate.h"
#include "messages/catalogue.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using ::testing::ElementsAre;

// Automation dates count in days, so a second is 1/86400 of a unit.
constexpr double kSecond = 1.0 / 86400;
// Some afternoon in 2024, as an automation date.
constexpr double kStart = 45432.6;

TEST(ElapsedTimeTextTest, ShowsHoursAndMinutesOrMinutesAndSecondsOrSeconds) {
  SetLanguageBase(kEnglishBase);
  struct Case {
    double seconds;
    const char* text;
  };
  // Hours come with minutes and drop the seconds, and whole days drop out: 25 hours reads as 1
  // hour, and 24 hours plus 7 seconds as 7 seconds. The blank before the comma belongs to the
  // hours form alone.
  const Case cases[] = {
      {0, "0 seconds"},
      {12, "12 seconds"},
      {59, "59 seconds"},
      {60, "1 minutes, 0 seconds"},
      {5 * 60 + 12, "5 minutes, 12 seconds"},
      {2 * 3600, "2 hours , 0 minutes"},
      {3600 + 5 * 60 + 12, "1 hours , 5 minutes"},
      {25 * 3600, "1 hours , 0 minutes"},
      {24 * 3600 + 7, "7 seconds"},
  };
  for (const Case& c : cases) {
    // The sum is not exact in a double, so a difference that is truncated instead of rounded could
    // come out one second short.
    EXPECT_EQ(ElapsedTimeText(kStart, kStart + c.seconds * kSecond), c.text) << c.seconds;
  }
}

TEST(ElapsedTimeTextTest, FollowsTheCurrentLanguage) {
  SetLanguageBase(kSpanishBase);
  EXPECT_EQ(ElapsedTimeText(kStart, kStart + (3600 + 60) * kSecond), "1 horas , 1 minutos");
  EXPECT_EQ(ElapsedTimeText(kStart, kStart + 61 * kSecond), "1 minutos, 1 segundos");
  SetLanguageBase(kEnglishBase);
}

TEST(ElapsedTimeTextTest, BeforeAnyRunIsZeroSeconds) {
  SetLanguageBase(kEnglishBase);
  // A start of 0 means that no run has begun. Taken as a date it would give the time of day in
  // kStart, 0.6 of a day or 14 hours and 24 minutes.
  EXPECT_EQ(ElapsedTimeText(0, kStart), "0 seconds");
}

TEST(ShowSummaryTest, OneOkBoxWithTwentyLinesInOrder) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  engine::ControlLink& link = DBUpdateInternal::Link(control);
  // Distinct values show which counter a line reads: the box puts indexes (4) before fields (3),
  // out of counter order.
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    link.SetCounterValue(static_cast<Counter>(i), static_cast<int32_t>(i) + 1);
  }
  // The loop gave this counter 14, the one number missing from the expected text. A negative value
  // must keep its sign.
  link.SetCounterValue(Counter::UpdatedFields, -3);
  DBUpdateInternal::SetStartTime(control, kStart);
  DBUpdateInternal::SetEndTime(control, kStart + (5 * 60 + 12) * kSecond);
  host.AnswerMessageBox(kMbResultOk);
  control.ShowSummary();
  // One element in the list also means that the summary makes no other call on the host.
  EXPECT_THAT(host.calls(), ElementsAre("box:0:"
                                        "Deleted relations: 1\r\n"
                                        "Deleted tables: 2\r\n"
                                        "Deleted indexes: 4\r\n"
                                        "Deleted fields: 3\r\n"
                                        "Added fields: 5\r\n"
                                        "Added tables: 6\r\n"
                                        "Added primary key fields: 7\r\n"
                                        "Added primary keys: 8\r\n"
                                        "Deleted records for null values in new primary key: 13\r\n"
                                        "Updated fields: -3\r\n"
                                        "Added relation fields: 19\r\n"
                                        "Added relations: 9\r\n"
                                        "Deleted records for breaking new referential integrity "
                                        "rules: 10\r\n"
                                        "Added index fields: 11\r\n"
                                        "Added indexes: 12\r\n"
                                        "Number of passes on previous tables and relations: 15\r\n"
                                        "Number of passes on previous tables fields: 16\r\n"
                                        "Number of passes on tables: 17\r\n"
                                        "Number of passes on relations and indexes: 18\r\n"
                                        "Elapsed time: 5 minutes, 12 seconds\r\n"));
}

TEST(ShowSummaryTest, BeforeAnyRunShowsZeroCountersAndZeroSeconds) {
  testing::ScriptedHost host;
  DBUpdate control(host);
  control.SetLanguage(dbuSpanish);
  const std::string text = SummaryText(control);
  EXPECT_TRUE(text.starts_with("Relaciones eliminadas: 0\r\nTablas eliminadas: 0\r\n")) << text;
  EXPECT_TRUE(
      text.ends_with("\r\ncantidad de pasadas por tablas: 0\r\n"
                     "Cantidad de pasadas por relaciones e indices: 0\r\n"
                     "Tiempo transcurrido: 0 segundos\r\n"))
      << text;
  control.SetLanguage(dbuEnglish);
}

}  // namespace
}  // namespace dbupdate
