// The runtime's call entry under Windows: the process-wide registry, the machine's own values in
// the manifest, and the sequence counter from process start.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/flash_call.h"
#include "bridge/handshake.h"
#include "bridge/wire_format.h"
#include "modules/module_registry.h"
#include "platform/special_folders.h"
#include "tests/support/fake_form.h"
#include "tests/support/test_form_directory.h"

namespace vz {
namespace {

std::wstring request(const std::wstring& name, const std::wstring& formId) {
    return L"<invoke name=\"" + name + L"\" returntype=\"xml\"><arguments><string>" + formId +
           L"</string><string>&lt;{loam}&gt;&quot;&quot;</string></arguments></invoke>";
}

class FlashCall : public ::testing::Test {
protected:
    void SetUp() override { vz::test::testForms(ModuleRegistry::instance()).add(0, &form); }
    void TearDown() override { vz::test::testForms(ModuleRegistry::instance()).remove(0); }
    test::FakeForm form{0, L"main"};
};

TEST_F(FlashCall, FirstHasEIOfTheProcessIsZero) {
    // Catches a counter that starts elsewhere or does not advance (this is the process's only user).
    EXPECT_EQ(handleFlashCall(form, L"<invoke name=\"pelk.hasEI\"><arguments><null/></arguments></invoke>"),
              L"<string>000000</string>");
    EXPECT_EQ(handleFlashCall(form, request(L"pelk.hasEI", L"000000")), L"<string>000001</string>");
}

TEST_F(FlashCall, ManifestCarriesThisMachinesValues) {
    // Catches run-time values read wrongly (executable folder/name, screen size) or backslashes
    // not doubled for a bridge-route form.
    const std::wstring answer = handleFlashCall(form, request(L"pelk.initialise", L"000000"));
    const std::wstring exe = executablePath();
    ASSERT_FALSE(exe.empty());
    const std::wstring folder = replaceAll(manifestFolderFromExePath(exe), L"\\", L"\\\\");
    EXPECT_NE(answer.find(L"path&lt;{z}&gt;string&lt;{z}&gt;ppsv&lt;{z}&gt;" + folder + L"&lt;{!z!}&gt;"),
              std::wstring::npos)
        << std::string(folder.begin(), folder.end());
    EXPECT_NE(answer.find(L"filenameUnicode&lt;{z}&gt;string&lt;{z}&gt;ppsv&lt;{z}&gt;app_flash_call_test.exe"
                          L"&lt;{!z!!}&gt;"),
              std::wstring::npos);
    EXPECT_NE(answer.find(L"screenWidth&lt;{z}&gt;string&lt;{z}&gt;ppsv&lt;{z}&gt;" +
                          std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"&lt;{!z!}&gt;"),
              std::wstring::npos);
    const std::wstring temp = replaceAll(systemTempPath(), L"\\", L"\\\\");
    EXPECT_NE(answer.find(L"temp&lt;{z}&gt;string&lt;{z}&gt;ppsv&lt;{z}&gt;" + temp + L"&lt;{!z!}&gt;"),
              std::wstring::npos);
    const std::wstring end = L"Audio&lt;{!!z!!}&gt;&lt;{!z!!}&gt;</string>";
    ASSERT_GE(answer.size(), end.size());
    EXPECT_EQ(answer.substr(answer.size() - end.size()), end);
}

TEST_F(FlashCall, FormListAndRefusal) {
    // Catches the notification's form being used instead of the request's form id, and refusals.
    test::FakeForm note{1, L"note", true};
    vz::test::testForms(ModuleRegistry::instance()).add(1, &note);
    EXPECT_EQ(
        handleFlashCall(form, request(L"pelk.initforms", L"000001")),
        L"<string>main&lt;{!z!}&gt;standard&lt;{!z!!}&gt;note&lt;{!z!}&gt;transparent&lt;{!z!}&gt;thisForm"
        L"&lt;{!z!!}&gt;</string>");
    vz::test::testForms(ModuleRegistry::instance()).remove(1);
    EXPECT_EQ(handleFlashCall(form, L"<invoke name=\"x\"/>"),
              L"<string>only pelk calls are supported...</string>");
}

} // namespace
} // namespace vz
