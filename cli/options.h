// The options of the update command, parsed from its arguments. A flag that
// is absent leaves the value a --config file gave; parsing fails with a
// UsageError (exit status 2) and never reads a file or the environment.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/texts.h"
#include "dbupdate/host.h"

namespace dbupdate::cli {

struct UpdateOptions {
  std::string reference;
  std::string target;
  std::optional<int32_t> policy;         // RegisterDeletionForWrongValues, 0..3
  std::optional<int32_t> memory_budget;  // MiB, MemoryBudget
  std::optional<Language> language;
  bool save_backup = false;
  bool convert_old_versions = false;
  bool summary = false;
  bool hide = false;
  bool json = false;
  bool dry_run = false;
  bool check = false;  // a dry run whose status says whether a run would change something
  bool strict = false;
  bool forbid_data_loss = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> config_file;
  std::optional<KeepOrDiscardAnswer> on_incomplete;
  std::optional<std::string> ref_password_file;
  std::optional<std::string> target_password_file;
};

// Bad usage: which text, with what argument.
class UsageError : public std::runtime_error {
 public:
  UsageError(CliText text, std::string arg1 = {}, std::string arg2 = {})
      : std::runtime_error(arg1), text_(text), arg1_(std::move(arg1)), arg2_(std::move(arg2)) {}
  std::string Describe(Language language) const { return Text(text_, language, arg1_, arg2_); }

 private:
  CliText text_;
  std::string arg1_;
  std::string arg2_;
};

// Options may stand before, between or after the two operands, as
// "--name value" or "--name=value"; "--" ends the options.
UpdateOptions ParseUpdateOptions(const Arguments& arguments);

// The language the arguments ask for, read leniently so that even a usage
// error is reported in it; English when none is given or it cannot be read.
Language RequestedLanguage(const Arguments& arguments);

}  // namespace dbupdate::cli
