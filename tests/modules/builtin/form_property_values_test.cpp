// The rules by which pelk.Forms reads property values (portable).
#include "modules/builtin/form_property_values.h"

#include <gtest/gtest.h>

namespace {

using vz::builtin::wholeNumber;

// Catches the wcstol habits that turn "12px" into 12 and "abc" into 0, a fraction refused, and
// an overflow wrapped into a small number.
TEST(FormPropertyValues, WholeNumbers) {
    struct Case {
        const wchar_t* text;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {L"0", 0},
        {L"42", 42},
        {L"  -17 ", -17},
        {L"+8", 8},
        {L"127.9", 127},
        {L"-0.5", 0},
        {L".5", 0},
        {L"2147483647", 2147483647},
        {L"-2147483648", -2147483648LL},
        {L"", std::nullopt},
        {L"   ", std::nullopt},
        {L"-", std::nullopt},
        {L".", std::nullopt},
        {L"abc", std::nullopt},
        {L"12px", std::nullopt},
        {L"1e3", std::nullopt},
        {L"1 2", std::nullopt},
        {L"0x10", std::nullopt},
        {L"99999999999", std::nullopt},
        {L"-99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wholeNumber(c.text), c.expected) << c.text;
    }
}

// Catches sizes that may go negative, positions refused left of the primary monitor, and an
// opacity that wraps instead of holding at its ends.
TEST(FormPropertyValues, RangesAndWords) {
    using namespace vz::builtin;
    EXPECT_EQ(numberInRange(L"-1", 0, kMaxCoordinate), std::nullopt);
    EXPECT_EQ(numberInRange(L"32767", 0, kMaxCoordinate), 32767);
    EXPECT_EQ(numberInRange(L"32768", 0, kMaxCoordinate), std::nullopt);
    EXPECT_EQ(numberInRange(L"-1200", kMinPosition, kMaxCoordinate), -1200);
    EXPECT_EQ(opacityValue(L"256"), 255);
    EXPECT_EQ(opacityValue(L"-1"), 0);
    EXPECT_EQ(opacityValue(L"2147483647"), 255);
    EXPECT_EQ(opacityValue(L"half"), std::nullopt);
    EXPECT_EQ(booleanValue(L"true"), true);
    EXPECT_EQ(booleanValue(L"false"), false);
    EXPECT_EQ(booleanValue(L"True"), std::nullopt);
    EXPECT_EQ(booleanValue(L"1"), std::nullopt);
    EXPECT_EQ(windowStateValue(L"min"), WindowStateChoice::Minimized);
    EXPECT_EQ(windowStateValue(L"normal"), std::nullopt);
    EXPECT_TRUE(isBorderStyleName(L"sizeabletool"));
    EXPECT_FALSE(isBorderStyleName(L"transparent"));
    EXPECT_FALSE(isBorderStyleName(L""));
    EXPECT_TRUE(isButtonModeName(L"ignore"));
    EXPECT_FALSE(isButtonModeName(L"Drag"));
}

} // namespace
