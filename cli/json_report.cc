/*
 * Turns a finished run's report into the JSON text and into the exit status of the command. Both
 * ask StrictFailure first whether warnings spoil an updated run, so the document's outcome and the
 * status follow one rule. The document is built by appending to a single string in a fixed key
 * order, with null standing for an absent error, quarantine or backup.
 */
#include "cli/json_report.h"

#include <cstdio>

#include "cli/change_list.h"

namespace dbupdate::cli {
namespace {

std::string_view OutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kUpdated:
      return "updated";
    case RunOutcome::kKept:
      return "kept";
    case RunOutcome::kDiscarded:
      return "discarded";
    // A run whose outcome was never set is reported as an error, not as a success.
    case RunOutcome::kNone:
    case RunOutcome::kError:
      break;
  }
  return "error";
}

}  // namespace

// Only an updated run can fail this way; a kept or discarded one with warnings retains its own
// outcome and status.
bool StrictFailure(const RunReport& report) {
  return report.strict && report.outcome == RunOutcome::kUpdated && !report.warnings.empty();
}

std::string JsonDocument(const RunReport& report) {
  const std::string_view outcome = StrictFailure(report) ? "warnings" : OutcomeName(report.outcome);
  std::string json = "{\"outcome\": " + JsonString(outcome) + ",\n \"error\": ";
  if (report.error) {
    json += "{\"number\": " + std::to_string(report.error->number()) +
            ", \"description\": " + JsonString(report.error->description()) +
            ", \"source\": " + JsonString(report.error->source()) + "}";
  } else {
    json += "null";
  }
  json += ",\n \"changes\": " + ChangesJson(report.changes);
  json += ",\n \"warnings\": " + WarningsJson(report.warnings);
  json += ",\n \"quarantine\": ";
  if (report.quarantine) {
    json += "{\"file\": " + JsonString(report.quarantine->file) +
            ", \"rows\": " + std::to_string(report.quarantine->rows) + "}";
  } else {
    json += "null";
  }
  // Fixed to three decimals, so 2.5 is written 2.500. The number stays unquoted, unlike
  // elapsedTime further down.
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", report.elapsed_seconds);
  json += ",\n \"formatVersion\": " + std::to_string(kJsonFormatVersion) +
          ",\n \"dryRun\": " + (report.dry_run ? "true" : "false") +
          ",\n \"elapsedSeconds\": " + seconds;
  json += ",\n \"counters\": {";
  // Names and values are matched by index alone, so kCounterNames must keep the order of the
  // counters. Zeros are written too, which keeps the set of keys the same in every run.
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(kCounterNames[i]) + ": " +
            std::to_string(report.counters[i]);
  }
  json += "},\n \"objects\": {";
  for (std::size_t i = 0; i < kObjectCounterCount; ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(kObjectCounterNames[i]) + ": " +
            std::to_string(report.objects[i]);
  }
  json += "},\n \"elapsedTime\": " + JsonString(report.elapsed_time);
  json += ",\n \"backup\": " + (report.backup.empty() ? "null" : JsonString(report.backup)) + "}\n";
  return json;
}

int ExitStatus(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::kUpdated:
      return 0;
    case RunOutcome::kKept:
      return 3;
    case RunOutcome::kDiscarded:
      return 4;
    case RunOutcome::kNone:
    case RunOutcome::kError:
      break;
  }
  return 1;
}

int ExitStatus(const RunReport& report) {
  constexpr int kStrictFailure = 5;
  constexpr int kWouldChange = 6;
  // The order of these tests is the precedence. An error gives 1 whatever the outcome says, and a
  // pending change under --check outranks a strict failure: with both options, one change and one
  // warning, the status is 6.
  if (report.error) return ExitStatus(RunOutcome::kError);
  if (report.check && !report.changes.empty()) return kWouldChange;
  if (StrictFailure(report)) return kStrictFailure;
  return ExitStatus(report.outcome);
}

}  // namespace dbupdate::cli
