#include "cli/json_report.h"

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
    case RunOutcome::kNone:
    case RunOutcome::kError:
      break;
  }
  return "error";
}

}  // namespace

std::string JsonDocument(const RunReport& report) {
  std::string json = "{\"outcome\": " + JsonString(OutcomeName(report.outcome)) + ",\n \"error\": ";
  if (report.error) {
    json += "{\"number\": " + std::to_string(report.error->number()) +
            ", \"description\": " + JsonString(report.error->description()) +
            ", \"source\": " + JsonString(report.error->source()) + "}";
  } else {
    json += "null";
  }
  json += ",\n \"counters\": {";
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(kCounterNames[i]) + ": " +
            std::to_string(report.counters[i]);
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

}  // namespace dbupdate::cli
