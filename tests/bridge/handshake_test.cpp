// The start-up handshake's texts: request names, sequence answers, form lists, the executable's
// folder and the whole class manifest against a reference written by hand.
#include <gtest/gtest.h>

#include <string>

#include "bridge/handshake.h"

namespace vz {
namespace {

const char kManifestReference[] =
#include "manifest_reference.inc"
    ;

TEST(StartupRequests, NamesAreExactAndCaseSensitive) {
    // Catches case-insensitive or prefix matching of start-up request names.
    EXPECT_EQ(startupRequestFromName(L"pelk.hasEI"), StartupRequest::HasEI);
    EXPECT_EQ(startupRequestFromName(L"pelk.initialise"), StartupRequest::Initialise);
    EXPECT_EQ(startupRequestFromName(L"pelk.initforms"), StartupRequest::InitForms);
    EXPECT_EQ(startupRequestFromName(L"pelk.initppsv"), StartupRequest::InitPpsv);
    EXPECT_EQ(startupRequestFromName(L"pelk.flash9ready"), StartupRequest::Flash9Ready);
    for (const wchar_t* other :
         {L"pelk.hasei", L"pelk.initialize", L"pelk.hasEI ", L"hasEI", L"pelk.Flash9ready", L""}) {
        EXPECT_FALSE(startupRequestFromName(other).has_value()) << other;
    }
}

TEST(StartupRequests, SequenceFormat) {
    // Catches a missing zero padding or a truncation of wide values.
    EXPECT_EQ(formatSequenceNumber(0), L"000000");
    EXPECT_EQ(formatSequenceNumber(1), L"000001");
    EXPECT_EQ(formatSequenceNumber(1234567), L"1234567");
    EXPECT_EQ(formatSequenceNumber(-1), L"-000001");
    EXPECT_EQ(formatSequenceNumber(INT32_MIN), L"-2147483648");
}

TEST(FormList, Table) {
    // Catches a missing "thisForm", wrong kind words, or forms listed out of id order.
    struct Case {
        std::vector<FormListEntry> forms;
        std::int32_t caller;
        std::wstring expected;
    } cases[] = {
        {{{0, L"main", false}}, 0, L"main<{!z!}>standard<{!z!}>thisForm<{!z!!}>"},
        {{{0, L"main", true}}, 0, L"main<{!z!}>transparent<{!z!}>thisForm<{!z!!}>"},
        {{{0, L"main", false}}, 5, L"main<{!z!}>standard<{!z!!}>"},
        {{{1, L"note", true}, {0, L"main", false}},
         1,
         L"main<{!z!}>standard<{!z!!}>note<{!z!}>transparent<{!z!}>thisForm<{!z!!}>"},
        {{{0, L"main", false}, {1, L"second", false}},
         0,
         L"main<{!z!}>standard<{!z!}>thisForm<{!z!!}>second<{!z!}>standard<{!z!!}>"},
        {{}, 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buildFormList(c.forms, c.caller), c.expected) << c.caller;
    }
}

TEST(ManifestValues, ExecutableFolderAndFile) {
    // Catches network paths losing a leading backslash or doubled separators kept.
    struct Case {
        std::wstring exe, folder, file;
    } cases[] = {
        {L"D:\\Apps\\Demo\\demo.exe", L"D:\\Apps\\Demo\\", L"demo.exe"},
        {L"\\\\server\\share\\demo.exe", L"\\\\server\\share\\", L"demo.exe"},
        {L"C:\\a\\\\b\\x.exe", L"C:\\a\\b\\", L"x.exe"},
        {L"C:\\x.exe", L"C:\\", L"x.exe"},
        {L"x.exe", L"\\\\", L"x.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manifestFolderFromExePath(c.exe), c.folder) << c.exe;
        EXPECT_EQ(fileNameFromPath(c.exe), c.file) << c.exe;
    }
}

ManifestValues knownMachine() {
    ManifestValues v;
    v.exeFolder = manifestFolderFromExePath(L"\\\\server\\share\\demo.exe");
    v.exeFile = fileNameFromPath(L"\\\\server\\share\\demo.exe");
    v.screenWidth = 1280;
    v.screenHeight = 1024;
    v.tempPath = L"C:\\Temp\\";
    using namespace csidl;
    v.specialFolders = {{kPrograms, L"C:\\Menu\\Programs"},
                        {kProgramFiles, L"C:\\Program Files"},
                        {kWindows, L"C:\\windows"},
                        {kSystem, L"C:\\windows\\system32"},
                        {kPersonal, L"C:\\Docs"},
                        {kFonts, L"C:\\windows\\Fonts"},
                        {kAppData, L"C:\\Roaming"},
                        {kCommonAppData, L"C:\\ProgramData"},
                        {kCommonStartup, L"C:\\Common\\Startup"},
                        {kDesktop, L""}};
    return v;
}

std::wstring referenceManifest() {
    std::wstring text;
    for (const char* p = kManifestReference; *p != 0; ++p) {
        if (*p != '\n' && *p != '\r') {
            text.push_back(static_cast<wchar_t>(*p));
        }
    }
    return text;
}

TEST(ClassManifest, WholeTextMatchesHandWrittenReference) {
    // Catches any transcription error in the class table, wrong separators after the last
    // property, or run-time values in the wrong place.
    const std::vector<std::wstring> modules = {L"pelk.Application", L"pelk.Extensions", L"pelk.Extensions.",
                                               L"pelk.Extensions.Zip", L"pelk.ExtensionsAB"};
    const std::wstring manifest = buildClassManifest(modules, knownMachine());
    const std::wstring expected = referenceManifest();
    if (manifest != expected) {
        std::size_t i = 0;
        while (i < manifest.size() && i < expected.size() && manifest[i] == expected[i]) {
            ++i;
        }
        FAIL() << "first difference at " << i << ": got ..."
               << std::string(manifest.begin() + i, manifest.begin() + std::min(manifest.size(), i + 60))
               << " expected ..."
               << std::string(expected.begin() + i, expected.begin() + std::min(expected.size(), i + 60));
    }
}

TEST(ClassManifest, BeginningAndEndWithoutPlugins) {
    // Catches extension entries for non-extension modules or a wrong last class.
    const std::wstring manifest = buildClassManifest({L"pelk.Application", L"pelk.Application.Timer"}, {});
    const std::wstring begin =
        L"Extensions<{!!z!!}><{!z!!}>GlobalVariables<{!!z!!}><{z}>string<{z}>ppsv<{z}><{!z!}><{!z!!}>";
    EXPECT_EQ(manifest.substr(0, begin.size()), begin);
    const std::wstring end = L"Audio<{!!z!!}><{!z!!}>";
    ASSERT_GE(manifest.size(), end.size());
    EXPECT_EQ(manifest.substr(manifest.size() - end.size()), end);
    // Unresolved folders give lone backslashes; no double quote ever appears.
    EXPECT_NE(manifest.find(L"desktop<{z}>string<{z}>ppsv<{z}>\\<{!z!}>"), std::wstring::npos);
    EXPECT_EQ(manifest.find(L'"'), std::wstring::npos);
}

} // namespace
} // namespace vz
