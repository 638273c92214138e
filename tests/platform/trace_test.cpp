// The failure trace's text and the invariant check of debug builds.
#ifdef NDEBUG
#undef NDEBUG // this file checks the debug builds' invariant check
#endif
#include "platform/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace vz {
namespace {

// Catches a trace without its file and line, with the build's absolute path in it, or a step
// that does not say it failed.
TEST(Trace, FailureTextNamesFileLineAndStep) {
    EXPECT_EQ(failureText("/home/build/src/app/runtime_app.cpp", 143, L"start-up: load the player control", 0,
                          false),
              L"app/runtime_app.cpp(143): start-up: load the player control failed");
    EXPECT_EQ(failureText("../../forms/form_create.cpp", 7, L"create the form window", 0, false),
              L"forms/form_create.cpp(7): create the form window failed");
}

// Catches the system's text or the error number missing, and an HRESULT printed as a negative
// decimal instead of the hexadecimal form every tool shows.
TEST(Trace, FailureTextCarriesTheSystemsReasonAndCode) {
    const std::wstring error = failureText("x/platform/a.cpp", 1, L"open", 2, false);
    const std::wstring prefix = L"platform/a.cpp(1): open failed: ";
    ASSERT_EQ(error.compare(0, prefix.size(), prefix), 0) << std::string(error.begin(), error.end());
    ASSERT_GE(error.size(), prefix.size() + 4);
    EXPECT_EQ(error.substr(error.size() - 4), L" (2)");
    EXPECT_GT(error.size(), prefix.size() + 4) << "no system text";

    const std::wstring result = failureText("x/app/b.cpp", 9, L"create", 0x80004005u, true);
    EXPECT_EQ(result.substr(result.size() - 13), L" (0x80004005)");
}

#ifndef _WIN32
// Catches a debug build that goes on past a broken invariant, or stops without saying which one.
TEST(TraceDeathTest, BrokenInvariantStopsADebugBuildNamingIt) {
    EXPECT_DEATH(VZ_INVARIANT(1 + 1 == 3, "arithmetic holds"), "invariant broken: arithmetic holds");
}
#endif

// Catches an invariant check that stops a debug build although its condition holds.
TEST(Trace, InvariantThatHoldsGoesOn) {
    int evaluated = 0;
    VZ_INVARIANT(++evaluated == 1, "evaluated once");
    EXPECT_EQ(evaluated, 1);
}

} // namespace
} // namespace vz
