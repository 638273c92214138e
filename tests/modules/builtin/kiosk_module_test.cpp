// pelk.Application.Kiosk over a recording stand-in of the lock library: which command makes which
// library call, the logon-screen gate, the current-directory dance, and registration without a
// library.
#include "modules/builtin/kiosk_module.h"
#include "tests/support/fake_form.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vz {
namespace {

namespace fs = std::filesystem;

// What the stand-in library was asked, one text per call.
std::vector<std::string> libraryCalls;
bool logonInstalled = false;
std::wstring directoryDuringInstall;

int WINAPI fakeDisableKey(int window, int key, int modifiers, int disable) {
    libraryCalls.push_back("key " + std::to_string(window) + " " + std::to_string(key) + " " +
                           std::to_string(modifiers) + " " + std::to_string(disable));
    return 1;
}
int WINAPI fakeDisableItem(int item, int disable) {
    libraryCalls.push_back("item " + std::to_string(item) + " " + std::to_string(disable));
    return 1;
}
int WINAPI fakeIsGinaInstalled() {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    directoryDuringInstall = current;
    return logonInstalled ? 1 : 0;
}
int WINAPI fakeInstallGina(int option) {
    libraryCalls.push_back("install " + std::to_string(option));
    logonInstalled = true;
    return 1;
}
int WINAPI fakeUninstallGina(int option) {
    libraryCalls.push_back("uninstall " + std::to_string(option));
    logonInstalled = false;
    return 1;
}

const KioskLockCalls kFakeCalls{fakeDisableKey,  fakeDisableItem,   fakeIsGinaInstalled,
                                fakeInstallGina, fakeUninstallGina, nullptr};

class KioskModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("vz_kiosk_" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder);
        KioskModule::instance().setBinder([] {
            return std::optional<KioskLockBinding>(KioskLockBinding{&kFakeCalls, folder.wstring()});
        });
        ASSERT_TRUE(KioskModule::instance().registerMethods());
    }
    static void TearDownTestSuite() {
        KioskModule::instance().releaseMethods();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void SetUp() override {
        libraryCalls.clear();
        logonInstalled = false;
    }

    std::wstring call(const std::wstring& method, const std::vector<std::wstring>& arguments = {}) {
        RuntimeMethod* found = KioskModule::instance().findMethod(method);
        EXPECT_NE(found, nullptr) << std::string(method.begin(), method.end());
        return found ? found->invoke(&form, arguments) : L"<missing>";
    }

    static inline fs::path folder;
    test::FakeForm form{0};
};

// Catches a command bound to the wrong key, modifier, item or direction, one that reads its
// arguments, or one that answers something.
TEST_F(KioskModuleTest, EachCommandMakesItsLibraryCall) {
    struct Case {
        const wchar_t* command;
        const char* call;
    };
    const Case cases[] = {
        {L"disableAltEsc", "key 0 27 1 1"},         {L"enableAltEsc", "key 0 27 1 0"},
        {L"disableAltF4", "key 0 115 1 1"},         {L"enableAltF4", "key 0 115 1 0"},
        {L"disableAltTab", "key 0 9 1 1"},          {L"enableAltTab", "key 0 9 1 0"},
        {L"disableAppKey", "key 0 93 0 1"},         {L"enableAppKey", "key 0 93 0 0"},
        {L"disableCtrlEsc", "key 0 27 2 1"},        {L"enableCtrlEsc", "key 0 27 2 0"},
        {L"disableRMouseButton", "key 0 2 0 1"},    {L"enableRMouseButton", "key 0 2 0 0"},
        {L"disableWinKey", "key 0 0 8 1"},          {L"enableWinKey", "key 0 0 8 0"},
        {L"disableWindowsDesktop", "item 2 1"},     {L"enableWindowsDesktop", "item 2 0"},
        {L"disableWindowsStartButton", "item 3 1"}, {L"enableWindowsStartButton", "item 3 0"},
        {L"disableWindowsTaskbar", "item 5 1"},     {L"enableWindowsTaskbar", "item 5 0"},
    };
    for (const Case& c : cases) {
        libraryCalls.clear();
        EXPECT_EQ(call(c.command, {L"\"ignored\"", L"7"}), L"");
        EXPECT_EQ(libraryCalls, std::vector<std::string>{c.call}) << std::string(c.call);
    }
    EXPECT_EQ(KioskModule::instance().methods.size(), 24u);
    EXPECT_EQ(KioskModule::instance().name, L"pelk.Application.Kiosk");
    EXPECT_EQ(KioskModule::instance().version, L"1.0.0");
}

// Catches Ctrl+Alt+Del commands that call the library before a logon screen is installed, an
// install repeated, and an uninstall while nothing is installed.
TEST_F(KioskModuleTest, LogonScreenGatesCtrlAltDel) {
    call(L"disableCtrlAltDel");
    call(L"enableCtrlAltDel");
    call(L"uninstallLoginScreen");
    EXPECT_TRUE(libraryCalls.empty());

    call(L"installLoginScreen");
    call(L"installLoginScreen");
    call(L"disableCtrlAltDel");
    call(L"enableCtrlAltDel");
    call(L"uninstallLoginScreen");
    call(L"disableCtrlAltDel");
    const std::vector<std::string> expected = {"install 25", "key 0 46 3 1", "key 0 46 3 0", "uninstall 26"};
    EXPECT_EQ(libraryCalls, expected);
}

// Catches an install that leaves the library's folder as the current directory, or checks the
// state from elsewhere.
TEST_F(KioskModuleTest, InstallRunsInTheLibraryFolderAndPutsTheDirectoryBack) {
    const fs::path before = fs::current_path();
    call(L"installLoginScreen");
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(fs::equivalent(fs::path(directoryDuringInstall), folder))
        << std::string(directoryDuringInstall.begin(), directoryDuringInstall.end());
}

// Catches a registration that goes on without a library (the commands would silently do nothing
// while the application claims to be locked).
TEST(KioskModuleRegistration, FailsWithoutALibrary) {
    KioskModule& module = KioskModule::instance();
    module.releaseMethods();
    module.setBinder(nullptr);
    EXPECT_FALSE(module.registerMethods());
    module.setBinder([] { return std::optional<KioskLockBinding>(); });
    EXPECT_FALSE(module.registerMethods());
    EXPECT_TRUE(module.methods.empty());
}

} // namespace
} // namespace vz
