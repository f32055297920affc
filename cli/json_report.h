// The one JSON document --json prints at the end of a run: the outcome, the
// error that ended it, the change list and the warnings, the quarantine,
// the nineteen counters by their property names, the counters of views,
// triggers, virtual tables and table declarations under "objects", the
// elapsed time and the backup the run left beside the target (null: none).
// Only what the report holds is written; passwords never are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "dbupdate/changes.h"
#include "dbupdate/counters.h"
#include "dbupdate/error.h"
#include "dbupdate/run_outcome.h"

namespace dbupdate::cli {

// Where the run put the rows and values it removed, and how many this run.
struct QuarantineReport {
  std::string file;
  int64_t rows = 0;
};

// The version of the document's layout; it grows when a key changes meaning.
inline constexpr int kJsonFormatVersion = 2;

struct RunReport {
  RunOutcome outcome = RunOutcome::kNone;
  std::optional<Error> error;
  std::array<int32_t, kCounterCount> counters{};
  std::array<int32_t, kObjectCounterCount> objects{};
  std::string elapsed_time;
  double elapsed_seconds = 0;
  bool dry_run = false;
  // --check: the status says whether a run would change something.
  bool check = false;
  // --strict: a run that completed with warnings does not count as updated.
  bool strict = false;
  std::vector<Change> changes;
  std::vector<Warning> warnings;
  std::optional<QuarantineReport> quarantine;
  std::string backup;  // "" when the run left none
};

std::string JsonDocument(const RunReport& report);

// --strict and a completed run with warnings: the outcome "warnings", status 5.
bool StrictFailure(const RunReport& report);

// 0 updated, 3 kept, 4 discarded, 1 otherwise.
int ExitStatus(RunOutcome outcome);
// The command's status: ExitStatus of the outcome, except 5 for a strict
// failure and, under --check, 6 when a run would change something.
int ExitStatus(const RunReport& report);

}  // namespace dbupdate::cli
