// The update command: options and --config into the control's properties,
// passwords from their sources, one run (after a plan on a copy under
// --forbid-data-loss), and its outcome as text, as the change list or plan,
// as the JSON document and as the exit status.
#include <chrono>
#include <cstdio>
#include <optional>

#include "cli/change_list.h"
#include "cli/commands.h"
#include "cli/dry_run.h"
#include "cli/json_report.h"
#include "cli/options.h"
#include "cli/passwords.h"
#include "cli/signals.h"
#include "cli/terminal_host.h"
#include "control/quarantine_file.h"
#include "dbupdate/dbupdate.h"
#include "dbupdate/error_numbers.h"
#include "dbupdate/ini_property_bag.h"
#include "messages/catalogue.h"
#include "messages/message_numbers.h"
#include "messages/run_stop.h"

namespace dbupdate::cli {
namespace {

constexpr int kBadUsage = 2;

int BadUsage(const UsageError& error, Language language) {
  std::fprintf(stderr, "dbupdate: %s\n%s\n", error.Describe(language).c_str(),
               Text(CliText::kTryHelp, language).c_str());
  return kBadUsage;
}

Language LanguageOf(const DBUpdate& control) {
  return control.Language() == dbuSpanish ? Language::kSpanish : Language::kEnglish;
}

// The --config bag first, then every option given on the command line.
void Configure(DBUpdate& control, const UpdateOptions& options) {
  if (options.config_file) {
    IniPropertyBag bag = IniPropertyBag::Load(*options.config_file);
    control.ReadProperties(bag);
  }
  if (options.language) control.SetLanguage(*options.language == Language::kSpanish ? 0 : 1);
  if (options.policy) control.SetRegisterDeletionForWrongValues(*options.policy);
  if (options.memory_budget) control.SetMemoryBudget(*options.memory_budget);
  if (options.save_backup) control.SetSaveBackup(true);
  if (options.convert_old_versions) control.SetConvertOldVersions(true);
  if (options.summary) control.SetAutoShowSummary(true);
  if (options.hide) control.SetRunHide(true);
}

// The password of path from its sources; what --config gave stays when
// there is none, and a prompt asks only for a locked file at a terminal.
std::optional<std::string> PasswordFor(const std::string& path, const PasswordSource& source,
                                       bool configured, const Terminal& terminal,
                                       Language language) {
  if (std::optional<std::string> password = PasswordFrom(source)) return password;
  if (configured || !terminal.Interactive() || !HasPasswordLock(path)) return std::nullopt;
  std::optional<std::string> typed = PromptPassword(terminal, language, path);
  // An interrupt at the prompt ends the command as one during the run does.
  if (!typed && StopSignal() != 0) throw RunCancelledError();
  return typed;
}

void SetPasswords(DBUpdate& control, const UpdateOptions& options, const Terminal& terminal) {
  const Language language = LanguageOf(control);
  if (auto password =
          PasswordFor(options.reference, {options.ref_password_file, "DBUPDATE_REF_PASSWORD"},
                      !control.DBRefPassword().empty(), terminal, language)) {
    control.SetDBRefPassword(*password);
  }
  if (auto password =
          PasswordFor(options.target, {options.target_password_file, "DBUPDATE_TARGET_PASSWORD"},
                      !control.DBToUpdatePassword().empty(), terminal, language)) {
    control.SetDBToUpdatePassword(*password);
  }
}

RunReport ReportOf(const DBUpdate& control, const UpdateOptions& options, RunOutcome outcome,
                   std::optional<Error> error) {
  RunReport report;
  // A dry run's backup went with its copy.
  if (!options.dry_run) report.backup = control.LastBackup();
  report.outcome = outcome;
  report.error = std::move(error);
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    report.counters[i] = control.CounterValue(static_cast<Counter>(i));
  }
  for (std::size_t i = 0; i < kObjectCounterCount; ++i) {
    report.objects[i] = control.ObjectCounterValue(static_cast<ObjectCounter>(i));
  }
  report.elapsed_time = control.ElapsedTime();
  report.dry_run = options.dry_run;
  report.check = options.check;
  report.strict = options.strict;
  report.changes = control.Changes();
  report.warnings = control.Warnings();
  if (control.QuarantinedRows() > 0) {
    // A dry run's went with its copy: named where a real run puts its rows.
    report.quarantine = QuarantineReport{
        options.dry_run ? QuarantinePathFor(options.target) : control.QuarantineFile(),
        control.QuarantinedRows()};
  }
  return report;
}

// The outcome line: what a dry run would do, or how the run ended.
CliText OutcomeText(const RunReport& report) {
  const bool completed = report.outcome == RunOutcome::kUpdated;
  if (completed && report.changes.empty() && !StrictFailure(report)) {
    return CliText::kNothingToChange;
  }
  if (report.dry_run && report.outcome != RunOutcome::kDiscarded) return CliText::kWouldChange;
  if (StrictFailure(report)) return CliText::kOutcomeWarnings;
  return completed                             ? CliText::kOutcomeUpdated
         : report.outcome == RunOutcome::kKept ? CliText::kOutcomeKept
                                               : CliText::kOutcomeDiscarded;
}

void Tell(const RunReport& report, const UpdateOptions& options, Language language) {
  if (report.error) {
    std::fprintf(stderr, "dbupdate: %s\n",
                 Text(CliText::kError, language, std::to_string(report.error->number()),
                      report.error->description())
                     .c_str());
  }
  const bool list = !report.error && (options.dry_run || options.summary);
  if (list && !options.json) {
    std::fputs(ChangeListText(report.changes, report.warnings, options.dry_run, language).c_str(),
               stdout);
    if (report.quarantine) {
      const CliText line = options.dry_run ? CliText::kQuarantineWould : CliText::kQuarantine;
      std::printf("%s\n", Text(line, language, report.quarantine->file,
                               std::to_string(report.quarantine->rows))
                              .c_str());
    }
  }
  if (!options.hide) {
    const std::string count =
        std::to_string(StrictFailure(report) ? report.warnings.size() : report.changes.size());
    if (!report.error) {
      std::fprintf(stderr, "%s\n",
                   Text(OutcomeText(report), language, options.target, count).c_str());
    }
    if (options.dry_run) {
      std::fprintf(stderr, "%s\n", Text(CliText::kDryRun, language, options.target).c_str());
    }
  }
  if (options.json) std::fputs(JsonDocument(report).c_str(), stdout);
}

// One run of the control on path, or on a copy of it that goes afterwards.
void RunOn(DBUpdate& control, const UpdateOptions& options, const std::string& path, bool on_copy) {
  std::optional<DryRunCopy> copy;
  if (on_copy) copy.emplace(path);
  control.SetDBRef(options.reference);
  control.SetDBToUpdate(copy ? copy->Path() : path);
  control.Update();
}

// --forbid-data-loss: the plan is made on a copy first; a plan that destroys
// data ends the command before TARGET is touched, naming every such step.
void RefuseDataLoss(DBUpdate& control, const UpdateOptions& options) {
  RunOn(control, options, options.target, true);
  const std::string steps = DestroyingSteps(control.Changes());
  if (!steps.empty()) throw Error(kErrDataLossForbidden, GetMessage(99) + steps);
}

}  // namespace

int RunUpdate(const Arguments& arguments) {
  Language language = RequestedLanguage(arguments);
  UpdateOptions options;
  try {
    options = ParseUpdateOptions(arguments);
  } catch (const UsageError& error) {
    return BadUsage(error, language);
  }
  if (options.help) {
    std::fputs(Text(CliText::kHelp, language).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("dbupdate 1.0");
    return 0;
  }
  const auto started = std::chrono::steady_clock::now();
  const Terminal terminal = Terminal::Standard();
  TerminalHost host(terminal, language, options.on_incomplete);
  DBUpdate control(host);
  const StopOnSignals stop_on_signals(control);
  std::optional<Error> error;
  try {
    Configure(control, options);
    language = LanguageOf(control);
    host.SetLanguage(language);
    if (control.RegisterDeletionForWrongValues() == dbuPromptToUser && !terminal.Interactive()) {
      throw UsageError(CliText::kPromptNeedsTerminal);
    }
    SetPasswords(control, options, terminal);
    if (options.forbid_data_loss && !options.dry_run) RefuseDataLoss(control, options);
    RunOn(control, options, options.target, options.dry_run);
  } catch (const UsageError& usage) {
    return BadUsage(usage, language);
  } catch (const Error& caught) {
    error = caught;
  }
  const bool stopped_by_signal = error && error->number() == kErrUserInterrupt && StopSignal() != 0;
  if (stopped_by_signal) {
    // The ^C the terminal echoed at the start of a line gets that line to itself.
    if (StopSignal() == SIGINT && LineEndedAtSignal() && terminal.EchoesControlCharacters()) {
      terminal.Write("\n");
    }
    error = SignalStopError(error->source());
  }
  RunReport report =
      ReportOf(control, options, error ? RunOutcome::kError : control.LastRunOutcome(), error);
  report.elapsed_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  Tell(report, options, language);
  if (stopped_by_signal) return 128 + StopSignal();
  return ExitStatus(report);
}

}  // namespace dbupdate::cli
