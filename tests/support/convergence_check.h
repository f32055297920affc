// The convergence property of a synchronisation, as a test assertion: the
// run succeeds, the target's schema then reads as the reference's, and a
// second run against the same reference changes nothing.
#pragma once

#include "tests/support/engine_fixture.h"

namespace dbupdate::testing {

// Runs the fixture's engine twice over its files, adding a test failure for
// each way the property does not hold (an error of a run included).
void ExpectConvergence(EngineFixture& fixture);

}  // namespace dbupdate::testing
