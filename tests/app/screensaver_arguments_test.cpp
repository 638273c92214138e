// The screen saver's command line as Windows writes it, native in every tree.
#include "app/screensaver_arguments.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Catches a case-sensitive letter, "-" refused, a handle after a colon or a blank missed, a
// preview without a usable window accepted, and an unknown request taken as "run".
TEST(ScreensaverArguments, WhatEachCommandLineAsks) {
    using A = ScreensaverAction;
    struct Case {
        std::vector<std::wstring> arguments;
        A action;
        std::uint64_t window;
    };
    const Case cases[] = {
        {{}, A::Run, 0},
        {{L"/s"}, A::Run, 0},
        {{L"/S"}, A::Run, 0},
        {{L"-s"}, A::Run, 0},
        {{L"/p", L"1234"}, A::Preview, 1234},
        {{L"/P:5678"}, A::Preview, 5678},
        {{L"-p", L"4294967295"}, A::Preview, 4294967295ull},
        {{L"/c"}, A::Configure, 0},
        {{L"/C:65604"}, A::Configure, 65604},
        {{L"-c", L"77"}, A::Configure, 77},
        // Malformed: nothing happens.
        {{L"/p"}, A::Invalid, 0},
        {{L"/p", L"0"}, A::Invalid, 0},
        {{L"/p", L"notanumber"}, A::Invalid, 0},
        {{L"/p:"}, A::Invalid, 0},
        {{L"/p", L"-5"}, A::Invalid, 0},
        {{L"/p", L"12abc"}, A::Invalid, 0},
        {{L"/p", L"4294967296"}, A::Invalid, 0},
        {{L"/p", L"99999999999999999999999"}, A::Invalid, 0},
        {{L"/c:x"}, A::Invalid, 0},
        {{L"/s:1"}, A::Invalid, 0},
        {{L"/sx"}, A::Invalid, 0},
        {{L"/x"}, A::Invalid, 0},
        {{L"s"}, A::Invalid, 0},
        {{L"/"}, A::Invalid, 0},
        {{L""}, A::Invalid, 0},
        {{L"C:\\movie.swf"}, A::Invalid, 0},
    };
    for (const Case& c : cases) {
        const ScreensaverCommand command = parseScreensaverArguments(c.arguments);
        const std::wstring shown = c.arguments.empty() ? L"(none)" : c.arguments[0];
        EXPECT_EQ(command.action, c.action) << shown;
        EXPECT_EQ(command.window, c.window) << shown;
    }
}

} // namespace
} // namespace vz
