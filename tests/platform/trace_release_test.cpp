// The invariant check as release builds compile it.
#ifndef NDEBUG
#define NDEBUG // this file checks the release builds' invariant check
#endif
#include "platform/trace.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Catches a release build that evaluates (or stops on) an invariant: the check costs nothing
// there.
TEST(TraceRelease, InvariantIsNotEvaluated) {
    int evaluated = 0;
    VZ_INVARIANT(++evaluated == 5, "never evaluated");
    EXPECT_EQ(evaluated, 0);
}

} // namespace
} // namespace vz
