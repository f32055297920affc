// The one JSON document --json prints at the end of a run: the outcome, the
// error that ended it, the nineteen counters by their property names, the
// elapsed time and the backup the run left beside the target (null: none). Only what the report
// holds is written; passwords never are.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "control/run_outcome.h"
#include "dbupdate/counters.h"
#include "dbupdate/error.h"

namespace dbupdate::cli {

struct RunReport {
  RunOutcome outcome = RunOutcome::kNone;
  std::optional<Error> error;
  std::array<int32_t, kCounterCount> counters{};
  std::string elapsed_time;
  std::string backup;  // "" when the run left none
};

std::string JsonDocument(const RunReport& report);

// 0 updated, 3 kept, 4 discarded, 1 otherwise.
int ExitStatus(RunOutcome outcome);

}  // namespace dbupdate::cli
