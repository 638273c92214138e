// The coded message box, driven by a second thread: icon, buttons and labels of each type, and
// the coded answer of each button, including the relabelled "&Abort"/"&Ignore" mode.
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "tests/support/message_box_driver.h"

namespace vz {
namespace {

using test::BoxDriver;
using test::BoxSeen;

std::vector<std::wstring> labels(const BoxSeen& seen) {
    std::vector<std::wstring> out;
    for (const auto& b : seen.buttons) {
        out.push_back(b.text);
    }
    return out;
}

TEST(MessageBoxStyle, TypeCodesToStyles) {
    // Catches icon and button bits taken from the wrong byte or unknown codes not falling back.
    struct Case {
        std::uint16_t type;
        UINT style;
    } cases[] = {
        {516, MB_ICONINFORMATION | MB_OKCANCEL},
        {264, MB_ICONWARNING | MB_OK},
        {0, MB_OK},
        {8192, MB_OKCANCEL},
        {1 + 1024, MB_ICONQUESTION | MB_RETRYCANCEL},
        {2 + 2048, MB_ICONERROR | MB_YESNO},
        {4096, MB_YESNOCANCEL},
        {3 + 768, MB_OK},
        {16 + 16384, MB_OK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBoxHelper::styleForType(c.type), c.style) << c.type;
    }
}

TEST(MessageBoxStyle, AnswerCodes) {
    // Catches a wrong answer table or the relabelled mapping leaking into ordinary boxes.
    struct Case {
        int system;
        bool relabelled;
        int answer;
    } cases[] = {
        {IDOK, false, 16},    {IDCANCEL, false, 2}, {IDABORT, false, 1}, {IDRETRY, false, 32},
        {IDIGNORE, false, 4}, {IDYES, false, 64},   {IDNO, false, 8},    {IDCLOSE, false, 128},
        {0, false, 128},      {IDOK, true, 1},      {IDCANCEL, true, 4}, {IDYES, true, 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBoxHelper::answerFor(c.system, c.relabelled), c.answer) << c.system;
    }
}

struct ShownCase {
    std::uint16_t type;
    int press;
    int answer;
    LPCWSTR icon; // system icon expected, or null for none
    std::vector<std::wstring> buttons;
};

class MessageBoxShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(MessageBoxShown, UserPressesButton) {
    // Catches a wrong icon, wrong or unlabelled buttons, a wrong coded answer, or a hook left
    // installed after the box closes.
    const ShownCase& c = GetParam();
    const std::wstring caption = L"vz box " + std::to_wstring(c.type) + L" " + std::to_wstring(c.press);
    BoxDriver driver(caption, c.press);
    const int answer = MessageBoxHelper::instance().show(L"Question text", caption, c.type, nullptr);
    const BoxSeen seen = driver.seen();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(labels(seen), c.buttons);
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), L"Question text"), seen.texts.end());
    if (c.icon == nullptr) {
        EXPECT_EQ(seen.icon, nullptr);
    } else {
        EXPECT_EQ(seen.icon, LoadIconW(nullptr, c.icon));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, MessageBoxShown,
                         ::testing::Values(ShownCase{516, IDOK, 16, IDI_INFORMATION, {L"OK", L"Cancel"}},
                                           ShownCase{516, IDCANCEL, 2, IDI_INFORMATION, {L"OK", L"Cancel"}},
                                           ShownCase{264, IDOK, 16, IDI_WARNING, {L"OK"}},
                                           ShownCase{8192, IDOK, 1, nullptr, {L"&Abort", L"&Ignore"}},
                                           ShownCase{8192, IDCANCEL, 4, nullptr, {L"&Abort", L"&Ignore"}},
                                           ShownCase{0, IDOK, 16, nullptr, {L"OK"}},
                                           ShownCase{4 + 2048, IDNO, 8, IDI_INFORMATION, {L"&Yes", L"&No"}}));

TEST(MessageBoxShownAfterRelabel, OrdinaryBoxKeepsItsLabels) {
    // Catches the relabelling hook outliving its box and renaming the buttons of a later box.
    {
        BoxDriver driver(L"vz relabel first", IDOK);
        EXPECT_EQ(MessageBoxHelper::instance().show(L"a", L"vz relabel first", 8192, nullptr), 1);
    }
    BoxDriver driver(L"vz relabel second", IDCANCEL);
    EXPECT_EQ(MessageBoxHelper::instance().show(L"b", L"vz relabel second", 512, nullptr), 2);
    EXPECT_EQ(labels(driver.seen()), (std::vector<std::wstring>{L"OK", L"Cancel"}));
}

} // namespace
} // namespace vz
