/*
 * Drives the question through a scripted host that logs calls and plays back queued answers, and
 * checks the texts, the pointer and the resulting flag. The fixture starts each test in English,
 * with an hourglass pointer and an empty call log. The hourglass has to be back after the
 * question, even when the host throws.
 */
#include "messages/pregunta_mantener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "messages/catalogue.h"
#include "tests/support/scripted_host.h"

namespace dbupdate {
namespace {

using ::testing::ElementsAre;
using testing::ScriptedHost;

class PreguntaMantenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguageBase(kEnglishBase);
    host_.SetMousePointer(kPointerHourglass);
    // Drops the hourglass call just made, so the expected list begins with what Show does.
    host_.TakeCalls();
  }
  // The language outlives the fixture, so the Spanish choice is undone for later tests.
  void TearDown() override { SetLanguageBase(kEnglishBase); }

  ScriptedHost host_;
};

TEST_F(PreguntaMantenerTest, AsksInEnglishUnderTheNormalPointerAndRestoresIt) {
  host_.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kDiscard);
  PreguntaMantener question(host_);
  question.Show();
  EXPECT_TRUE(question.Descartar());
  // The list fixes the order too: default pointer 0, then the question, then the saved hourglass
  // 11.
  EXPECT_THAT(host_.calls(),
              ElementsAre("pointer:0",
                          "keep-or-discard:The database structure is not totally updated. Do you "
                          "want to keep or discard the changes?|&Keep|&Discard",
                          "pointer:11"));
}

TEST_F(PreguntaMantenerTest, AsksInSpanishWhenSpanishIsCurrent) {
  SetLanguageBase(kSpanishBase);
  host_.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kKeep);
  PreguntaMantener(host_).Show();
  EXPECT_THAT(host_.CallsStartingWith("keep-or-discard:"),
              ElementsAre("keep-or-discard:La estructura de la base de datos no quedó totalmente "
                          "actualizada. ¿Quiere mantener o descartar los cambios "
                          "hechos?|&Mantener|&Descartar"));
}

TEST_F(PreguntaMantenerTest, KeepOrClosingLeavesDescartarFalse) {
  for (auto answer : {KeepOrDiscardAnswer::kKeep, KeepOrDiscardAnswer::kClosed}) {
    host_.AnswerKeepOrDiscard(answer);
    PreguntaMantener question(host_);
    question.Show();
    EXPECT_FALSE(question.Descartar());
  }
}

TEST_F(PreguntaMantenerTest, AnAnswerNeverCarriesOverToTheNextShow) {
  host_.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kDiscard);
  host_.AnswerKeepOrDiscard(KeepOrDiscardAnswer::kClosed);
  PreguntaMantener question(host_);
  question.Show();
  // This one is closed without a choice, so a flag left over from the first Show would still read
  // true.
  question.Show();
  EXPECT_FALSE(question.Descartar());
}

TEST_F(PreguntaMantenerTest, PointerComesBackWhenTheHostFails) {
  class FailingHost : public ScriptedHost {
   public:
    KeepOrDiscardAnswer AskKeepOrDiscard(const KeepOrDiscardTexts&) override {
      throw std::runtime_error("window system gone");
    }
  } host;
  host.SetMousePointer(kPointerHourglass);
  // The throw unwinds Show, so the hourglass can come back only through PointerRestorer's
  // destructor.
  EXPECT_THROW(PreguntaMantener(host).Show(), std::runtime_error);
  EXPECT_EQ(host.pointer(), kPointerHourglass);
}

}  // namespace
}  // namespace dbupdate
