// The command's own texts (usage, prompts, outcome lines) in English and
// Spanish; the texts of a run come from the message catalogue instead.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::cli {

enum class Language { kSpanish, kEnglish };

enum class CliText {
  kHelp,
  kTryHelp,
  kUnknownOption,
  kMissingValue,
  kBadValue,
  kOperands,
  kPromptNeedsTerminal,
  kUnreadablePasswordFile,
  kPasswordPrompt,
  kQuestionChoices,
  kOutcomeUpdated,
  kOutcomeKept,
  kOutcomeDiscarded,
  kDryRun,
  kNothingToChange,
  kWouldChange,
  kOutcomeWarnings,
  kQuarantine,
  kQuarantineWould,  // the same in a dry run, which keeps none
  kError,
  kOpenAddress,
};

// The text in the language; "{1}" and "{2}" in it stand for the arguments.
std::string Text(CliText text, Language language, std::string_view arg1 = {},
                 std::string_view arg2 = {});

}  // namespace dbupdate::cli
