/*
 * Checks how an argument list becomes UpdateOptions, calling the parser directly. Accepted lists
 * are compared with the fields they must set; refused ones must throw a UsageError whose English
 * text is compared whole, so changing the wording of a message breaks these tests too.
 * RequestedLanguage is checked apart, because it must also answer for lists the parser refuses.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace dbupdate::cli {
namespace {

TEST(OptionsTest, EveryOptionInEitherSpellingAroundTheOperands) {
  // The files named here need not exist, since parsing only records their names. The operands
  // stand third and last, so a value mistaken for an operand, such as nocreate, would end up in
  // reference or give one operand too many.
  const UpdateOptions options = ParseUpdateOptions(
      {"--policy", "nocreate", "ref.db", "--language=es", "--save-backup", "--convert-old-versions",
       "--summary", "--hide", "--config", "bag.ini", "--on-incomplete=discard", "--json",
       "--dry-run", "--ref-password-file", "r.txt", "--target-password-file=t.txt", "app.db"});
  EXPECT_EQ(options.reference, "ref.db");
  EXPECT_EQ(options.target, "app.db");
  EXPECT_EQ(options.policy, 1);
  EXPECT_EQ(options.language, Language::kSpanish);
  EXPECT_TRUE(options.save_backup && options.convert_old_versions && options.summary &&
              options.hide && options.json && options.dry_run);
  EXPECT_EQ(options.config_file, "bag.ini");
  EXPECT_EQ(options.on_incomplete, KeepOrDiscardAnswer::kDiscard);
  EXPECT_EQ(options.ref_password_file, "r.txt");
  EXPECT_EQ(options.target_password_file, "t.txt");
}

TEST(OptionsTest, AbsentOptionsLeaveTheConfiguredValues) {
  const UpdateOptions options = ParseUpdateOptions({"ref.db", "app.db"});
  // The optionals are tested for holding a value, so even a policy of 0, which auto gives, would
  // fail here.
  EXPECT_FALSE(options.policy || options.language || options.on_incomplete || options.config_file ||
               options.ref_password_file || options.target_password_file);
  EXPECT_FALSE(options.save_backup || options.summary || options.hide || options.dry_run);
}

TEST(OptionsTest, PoliciesByName) {
  const std::pair<const char*, int32_t> cases[] = {
      {"auto", 0}, {"nocreate", 1}, {"abort", 2}, {"prompt", 3}};
  for (const auto& [name, number] : cases) {
    EXPECT_EQ(ParseUpdateOptions({"--policy", name, "a.db", "b.db"}).policy, number) << name;
  }
}

TEST(OptionsTest, MemoryInWholeMebibytes) {
  // 1 and 1048576 are the ends of the accepted range; BadUsageNamesWhatIsWrong has their
  // neighbours 0 and 1048577 refused.
  const std::pair<Arguments, int32_t> cases[] = {
      {{"--memory", "64", "a.db", "b.db"}, 64},
      {{"--memory=1", "a.db", "b.db"}, 1},
      {{"a.db", "--memory", "1048576", "b.db"}, 1048576},
  };
  for (const auto& [arguments, mebibytes] : cases) {
    EXPECT_EQ(ParseUpdateOptions(arguments).memory_budget, mebibytes) << arguments[1];
  }
  EXPECT_FALSE(ParseUpdateOptions({"a.db", "b.db"}).memory_budget);
}

TEST(OptionsTest, DoubleDashMakesTheRestOperands) {
  // Both names begin with a dash, the form that would otherwise mark an option.
  const UpdateOptions options = ParseUpdateOptions({"--", "--ref.db", "-app.db"});
  EXPECT_EQ(options.reference, "--ref.db");
  EXPECT_EQ(options.target, "-app.db");
}

TEST(OptionsTest, HelpNeedsNoOperands) {
  EXPECT_TRUE(ParseUpdateOptions({"--help"}).help);
  EXPECT_TRUE(ParseUpdateOptions({"-h"}).help);
}

TEST(OptionsTest, BadUsageNamesWhatIsWrong) {
  // 99999999999 does not fit in int32_t and must be refused, not wrapped into range. An empty
  // value, as in --config=, counts as missing, while a value given to a plain flag, as in
  // --summary=yes, is invalid.
  const std::pair<Arguments, const char*> cases[] = {
      {{"a.db"}, "expected two databases, REFERENCE and TARGET"},
      {{"a.db", "b.db", "c.db"}, "expected two databases, REFERENCE and TARGET"},
      {{"--frobnicate", "a.db", "b.db"}, "unknown option: --frobnicate"},
      {{"a.db", "b.db", "--policy"}, "option --policy needs a value"},
      {{"--policy", "sometimes", "a.db", "b.db"}, "invalid value for --policy: sometimes"},
      {{"--language", "fr", "a.db", "b.db"}, "invalid value for --language: fr"},
      {{"--on-incomplete", "maybe", "a.db", "b.db"}, "invalid value for --on-incomplete: maybe"},
      {{"--memory", "0", "a.db", "b.db"}, "invalid value for --memory: 0"},
      {{"--memory=64k", "a.db", "b.db"}, "invalid value for --memory: 64k"},
      {{"--memory", "1048577", "a.db", "b.db"}, "invalid value for --memory: 1048577"},
      {{"--memory", "99999999999", "a.db", "b.db"}, "invalid value for --memory: 99999999999"},
      {{"a.db", "b.db", "--memory"}, "option --memory needs a value"},
      {{"--summary=yes", "a.db", "b.db"}, "invalid value for --summary: yes"},
      {{"--config=", "a.db", "b.db"}, "option --config needs a value"},
      {{"--password", "x", "a.db", "b.db"}, "unknown option: --password"},
  };
  for (const auto& [arguments, text] : cases) {
    try {
      ParseUpdateOptions(arguments);
      // Reached only when the parser accepted the list, which would otherwise pass unnoticed.
      ADD_FAILURE() << text;
    } catch (const UsageError& error) {
      EXPECT_EQ(error.Describe(Language::kEnglish), text);
    }
  }
}

TEST(OptionsTest, TheRequestedLanguageIsReadEvenFromBadUsage) {
  EXPECT_EQ(RequestedLanguage({"--language", "es", "--bad"}), Language::kSpanish);
  EXPECT_EQ(RequestedLanguage({"--language=es"}), Language::kSpanish);
  EXPECT_EQ(RequestedLanguage({"--language", "fr"}), Language::kEnglish);
  // Here -- turns the later words into operands, so no language has been asked for.
  EXPECT_EQ(RequestedLanguage({"--", "--language", "es"}), Language::kEnglish);
}

}  // namespace
}  // namespace dbupdate::cli
