#include "cli/json_report.h"

#include <cstdio>

#include "cli/change_list.h"

namespace dbupdate::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at the start of text; 0 when invalid.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  uint32_t code = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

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

std::string JsonString(std::string_view text) {
  std::string result = "\"";
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    const std::size_t length = SequenceLength(text);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += static_cast<char>(c);
    } else if (c == '\n') {
      result += "\\n";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\t') {
      result += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      result += escaped;
    } else if (length == 0) {
      result += kReplacement;
    } else {
      result += text.substr(0, length);
    }
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return result + "\"";
}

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
  if (report.backup) json += ",\n \"backup\": " + JsonString(*report.backup);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", report.elapsed_seconds);
  json += ",\n \"formatVersion\": " + std::to_string(kJsonFormatVersion) +
          ",\n \"dryRun\": " + (report.dry_run ? "true" : "false") +
          ",\n \"elapsedSeconds\": " + seconds;
  json += ",\n \"counters\": {";
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    json += (i == 0 ? "" : ", ") + JsonString(kCounterNames[i]) + ": " +
            std::to_string(report.counters[i]);
  }
  json += "},\n \"elapsedTime\": " + JsonString(report.elapsed_time) + "}\n";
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
  if (report.error) return ExitStatus(RunOutcome::kError);
  if (report.check && !report.changes.empty()) return kWouldChange;
  if (StrictFailure(report)) return kStrictFailure;
  return ExitStatus(report.outcome);
}

}  // namespace dbupdate::cli
