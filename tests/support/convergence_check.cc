/*
 * Runs the engine twice on one fixture and compares schema snapshots: the first run must bring the
 * target to the reference's schema, and the second must leave it there. The reference is captured
 * before either run, so the last comparison can tell whether the runs altered it.
 */
#include "tests/support/convergence_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "dbupdate/error.h"
#include "tests/support/schema_snapshot.h"

namespace dbupdate::testing {
namespace {

// The run's result, or a test failure naming its error.
bool RunReporting(EngineFixture& fixture, const char* which) {
  try {
    return fixture.Run();
  } catch (const Error& error) {
    ADD_FAILURE() << which << " run failed with error " << error.number() << ": "
                  << error.description();
    // Rethrown so that the caller skips the remaining checks; it returns quietly, as the failure
    // is already recorded here.
    throw;
  }
}

}  // namespace

void ExpectConvergence(EngineFixture& fixture) {
  const auto reference = SchemaSnapshot(fixture.reference_path());
  try {
    EXPECT_TRUE(RunReporting(fixture, "The first")) << "first run";
    EXPECT_EQ(SnapshotDifference(reference, SchemaSnapshot(fixture.target_path())), "")
        << "after the first run";
    EXPECT_TRUE(RunReporting(fixture, "The second")) << "second run";
  } catch (const Error&) {
    return;
  }
  // The second run may count one pass of each kind and nothing else; any further non-zero counter
  // fails the match.
  EXPECT_THAT(fixture.NonZeroCounters(),
              ::testing::ElementsAre("PassesOnPreviousTablesAndRelations=1",
                                     "PassesOnPreviousTablesFields=1", "PassesOnTables=1",
                                     "PassesOnRelationsAndIndexes=1"))
      << "second run";
  EXPECT_EQ(SnapshotDifference(reference, SchemaSnapshot(fixture.target_path())), "")
      << "after the second run";
  EXPECT_EQ(SnapshotDifference(reference, SchemaSnapshot(fixture.reference_path())), "")
      << "the reference changed";
}

}  // namespace dbupdate::testing
