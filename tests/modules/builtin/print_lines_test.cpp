// How printVar cuts its text into lines.
#include "modules/builtin/print_layout.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

// Catches lost empty lines (a trailing carriage return is an empty last line), splitting at line
// feeds, and dropped text after the last carriage return.
TEST(PrintLines, CutAtEveryCarriageReturn) {
    struct Case {
        std::wstring text;
        Lines lines;
    };
    const Case cases[] = {
        {L"", {L""}},
        {L"a", {L"a"}},
        {L"a\rb\r", {L"a", L"b", L""}},
        {L"a\r\nb", {L"a", L"\nb"}},
        {L"\r\r", {L"", L"", L""}},
        {L"one\ntwo", {L"one\ntwo"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vz::builtin::printLines(c.text), c.lines);
    }
}

} // namespace
