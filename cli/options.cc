/*
 * Reads the command line of an update into UpdateOptions. ParseUpdateOptions takes the arguments
 * from left to right, collects operands and hands each option to SetValued or SetFlag, with
 * TakesValue deciding which; what it cannot accept ends in a UsageError. RequestedLanguage is a
 * separate, forgiving scan that looks only for the language.
 */
#include "cli/options.h"

#include <array>
#include <string_view>
#include <utility>

namespace dbupdate::cli {
namespace {

constexpr std::array<std::pair<std::string_view, int32_t>, 4> kPolicies = {
    {{"auto", 0}, {"nocreate", 1}, {"abort", 2}, {"prompt", 3}}};

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "en") return Language::kEnglish;
  if (name == "es") return Language::kSpanish;
  return std::nullopt;
}

// Walks the arguments, handing out option values whichever way they are written.
class ArgumentReader {
 public:
  explicit ArgumentReader(const Arguments& arguments) : arguments_(arguments) {}

  bool Done() const { return next_ >= arguments_.size(); }
  // Call only while Done() is false, as the index is not checked. The reference points into the
  // caller's arguments, which must outlive the reader.
  const std::string& Take() { return arguments_[next_++]; }

  // The value of option name: the text after '=' in inline, else the next argument.
  std::string Value(const std::string& name, const std::optional<std::string>& inline_value) {
    // An inline value counts even when empty: "--config=" yields "" and does not swallow the next
    // argument.
    if (inline_value) return *inline_value;
    if (Done()) throw UsageError(CliText::kMissingValue, name);
    return Take();
  }

 private:
  const Arguments& arguments_;
  std::size_t next_ = 0;
};

void SetFlag(UpdateOptions& options, const std::string& name,
             const std::optional<std::string>& inline_value) {
  // Each name is paired with a pointer to the bool it sets, so a new flag needs only a row here
  // and a changed array size. --help and -h share one member.
  static constexpr std::array<std::pair<std::string_view, bool UpdateOptions::*>, 12> kFlags = {{
      {"--save-backup", &UpdateOptions::save_backup},
      {"--convert-old-versions", &UpdateOptions::convert_old_versions},
      {"--summary", &UpdateOptions::summary},
      {"--hide", &UpdateOptions::hide},
      {"--json", &UpdateOptions::json},
      {"--dry-run", &UpdateOptions::dry_run},
      {"--check", &UpdateOptions::check},
      {"--strict", &UpdateOptions::strict},
      {"--forbid-data-loss", &UpdateOptions::forbid_data_loss},
      {"--help", &UpdateOptions::help},
      {"-h", &UpdateOptions::help},
      {"--version", &UpdateOptions::version},
  }};
  for (const auto& [flag, member] : kFlags) {
    if (name == flag) {
      // A flag accepts no value at all, so "--json=true" is refused just as "--json=false" is.
      if (inline_value) throw UsageError(CliText::kBadValue, name, *inline_value);
      options.*member = true;
      return;
    }
  }
  throw UsageError(CliText::kUnknownOption, name);
}

// A whole number of MiB from 1 to 1 TiB, digits only.
std::optional<int32_t> Mebibytes(const std::string& value) {
  // Seven digits are enough for the upper limit, 1048576, and keep std::stoi well within range, so
  // it cannot throw. Leading zeros count as digits: 0000001 is 1, but 00000001 is refused.
  if (value.empty() || value.size() > 7 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int32_t number = std::stoi(value);
  if (number < 1 || number > (1 << 20)) return std::nullopt;
  return number;
}

void SetValued(UpdateOptions& options, const std::string& name, const std::string& value) {
  if (name == "--policy") {
    for (const auto& [policy_name, number] : kPolicies) {
      if (value == policy_name) options.policy = number;
    }
    if (!options.policy) throw UsageError(CliText::kBadValue, name, value);
  } else if (name == "--language") {
    options.language = LanguageNamed(value);
    if (!options.language) throw UsageError(CliText::kBadValue, name, value);
  } else if (name == "--memory") {
    options.memory_budget = Mebibytes(value);
    if (!options.memory_budget) throw UsageError(CliText::kBadValue, name, value);
  } else if (name == "--on-incomplete") {
    if (value == "keep") {
      options.on_incomplete = KeepOrDiscardAnswer::kKeep;
    } else if (value == "discard") {
      options.on_incomplete = KeepOrDiscardAnswer::kDiscard;
    } else {
      throw UsageError(CliText::kBadValue, name, value);
    }
  } else if (value.empty()) {
    // Placed ahead of the three file options, so that an empty path is reported as a missing value
    // for each of them.
    throw UsageError(CliText::kMissingValue, name);
  } else if (name == "--config") {
    options.config_file = value;
  } else if (name == "--ref-password-file") {
    options.ref_password_file = value;
  } else {
    // Reached for --target-password-file, the only name left of those TakesValue accepts. A name
    // added there needs its own branch above, or its value would land here.
    options.target_password_file = value;
  }
}

bool TakesValue(std::string_view name) {
  return name == "--policy" || name == "--language" || name == "--memory" ||
         name == "--on-incomplete" || name == "--config" || name == "--ref-password-file" ||
         name == "--target-password-file";
}

}  // namespace

UpdateOptions ParseUpdateOptions(const Arguments& arguments) {
  UpdateOptions options;
  Arguments operands;
  ArgumentReader reader(arguments);
  bool options_ended = false;
  while (!reader.Done()) {
    const std::string& argument = reader.Take();
    // A lone "-" and an empty argument are operands, and the size test also guards the look at the
    // first character. After "--" everything is an operand, so a file named -x can still be given.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without '=' the position is npos and substr returns the whole argument. Only the first '='
    // splits, so "--config=a=b" gives the value a=b.
    const std::string name = argument.substr(0, equals);
    std::optional<std::string> inline_value;
    if (equals != std::string::npos) inline_value = argument.substr(equals + 1);
    if (TakesValue(name)) {
      SetValued(options, name, reader.Value(name, inline_value));
    } else {
      SetFlag(options, name, inline_value);
    }
  }
  // Must come before the operand count, so that "--help" works alone; reference and target are
  // then left unset.
  if (options.help || options.version) return options;
  // Checking implies a dry run, whether or not --dry-run was given as well.
  if (options.check) options.dry_run = true;
  if (operands.size() != 2) throw UsageError(CliText::kOperands);
  options.reference = operands[0];
  options.target = operands[1];
  return options;
}

// Throws no UsageError, so it has an answer even for arguments that ParseUpdateOptions refuses.
// English stands when no known language is named.
Language RequestedLanguage(const Arguments& arguments) {
  Language language = Language::kEnglish;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--") break;
    std::optional<Language> named;
    if (arguments[i] == "--language" && i + 1 < arguments.size()) {
      named = LanguageNamed(arguments[i + 1]);
    } else if (arguments[i].starts_with("--language=")) {
      // 11 is the length of "--language=", so what remains is the name alone.
      named = LanguageNamed(std::string_view(arguments[i]).substr(11));
    }
    // The last known name wins, and an unknown one changes nothing: "--language=es --language=xx"
    // stays Spanish.
    if (named) language = *named;
  }
  return language;
}

}  // namespace dbupdate::cli
