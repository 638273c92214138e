// Kiosk mode through the runtime as a process: projects packed in the test onto this tree's
// runtime, whose scripted movie drives pelk.Application.Kiosk. Watched from outside: the main
// form, a stand-in taskbar of this test that the kiosk hides and that must be shown again when
// the kiosk ends, the remembered logon-screen state, the temporary folder, the exit code.
#include "kiosklock/logon_screen_state.h"
#include "tests/support/message_pump.h"
#include "tests/support/runtime_process.h"
#include "tests/support/test_project.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace vz::test {
namespace {

// Every Kiosk call answers the empty text; the taskbar is hidden and left so when the movie quits.
const char kKioskScript[] = R"(function PELKAS3EVENTCALLBACK <string></string>
pelk pelk.flash9ready 000000
pelk >early pelk.Application.Kiosk.disableCtrlAltDel 000000
pelk pelk.Application.Kiosk.disableAltTab 000000 "ignored" 3
pelk pelk.Application.Kiosk.enableAltTab 000000
pelk pelk.Application.Kiosk.installLoginScreen 000000
pelk pelk.Application.Kiosk.installLoginScreen 000000
pelk pelk.Application.Kiosk.disableCtrlAltDel 000000
pelk pelk.Application.Kiosk.enableCtrlAltDel 000000
pelk pelk.Application.Kiosk.disableWindowsTaskbar 000000
trace taskbar hidden
wait 3000
quit 7
)";

const char kOneCallScript[] = R"(function PELKAS3EVENTCALLBACK <string></string>
pelk pelk.flash9ready 000000
pelk pelk.Application.Kiosk.disableAltTab 000000
quit 4
)";

void clearLogonState() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kiosklock::kLogonStateKey, kiosklock::kLogonStateValue);
}

DWORD logonState() {
    DWORD value = 0, size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, kiosklock::kLogonStateKey, kiosklock::kLogonStateValue, RRF_RT_REG_DWORD,
                 nullptr, &value, &size);
    return value;
}

// Renumbers resource BIN 140 of a PE image in `bytes` to 141, so the runtime no longer finds its
// lock library (the resource directory's entry is patched in place; nothing else moves).
bool renumberLockLibraryResource(Bytes& bytes) {
    auto at = [&](std::size_t offset, std::size_t size) { return offset + size <= bytes.size(); };
    if (!at(0x3C, 4)) {
        return false;
    }
    const auto ntOffset = *reinterpret_cast<const DWORD*>(&bytes[0x3C]);
    if (!at(ntOffset, sizeof(IMAGE_NT_HEADERS))) {
        return false;
    }
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(&bytes[ntOffset]);
    const DWORD rsrcRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    std::size_t rsrc = 0;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (rsrcRva >= section->VirtualAddress &&
            rsrcRva < section->VirtualAddress + section->SizeOfRawData) {
            rsrc = section->PointerToRawData + (rsrcRva - section->VirtualAddress);
        }
    }
    if (rsrc == 0 || !at(rsrc, sizeof(IMAGE_RESOURCE_DIRECTORY))) {
        return false;
    }
    auto entries = [&](std::size_t dir) {
        const auto* d = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(&bytes[dir]);
        return std::pair(reinterpret_cast<IMAGE_RESOURCE_DIRECTORY_ENTRY*>(&bytes[dir + sizeof(*d)]),
                         static_cast<std::size_t>(d->NumberOfNamedEntries + d->NumberOfIdEntries));
    };
    const auto [types, typeCount] = entries(rsrc);
    for (std::size_t i = 0; i < typeCount; ++i) {
        const IMAGE_RESOURCE_DIRECTORY_ENTRY& type = types[i];
        if (!type.NameIsString || !type.DataIsDirectory) {
            continue;
        }
        const std::size_t nameAt = rsrc + type.NameOffset;
        const auto* name = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(&bytes[nameAt]);
        if (name->Length != 3 || std::wstring(name->NameString, 3) != L"BIN") {
            continue;
        }
        const auto [ids, idCount] = entries(rsrc + type.OffsetToDirectory);
        for (std::size_t j = 0; j < idCount; ++j) {
            if (!ids[j].NameIsString && ids[j].Id == 140) {
                ids[j].Id = 141;
                return true;
            }
        }
    }
    return false;
}

// A runtime copy with a project of one form whose movie runs `script`; `withoutLockLibrary`
// renumbers its resource BIN 140 first.
fs::path writeProject(const fs::path& folder, const std::string& script, std::int32_t runMode,
                      bool withoutLockLibrary = false) {
    fs::create_directories(folder);
    const fs::path runtime = folder / L"runtime_copy.exe";
    fs::copy_file(runtimeExecutable(), runtime, fs::copy_options::overwrite_existing);
    Bytes host = readWholeFile(runtime).value_or(Bytes());
    if (withoutLockLibrary) {
        EXPECT_TRUE(renumberLockLibraryResource(host));
        EXPECT_TRUE(writeWholeFile(runtime, host));
        const HMODULE check = LoadLibraryExW(runtime.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        EXPECT_NE(check, nullptr);
        EXPECT_EQ(FindResourceW(check, MAKEINTRESOURCEW(140), L"BIN"), nullptr) << "the resource is gone";
        EXPECT_NE(FindResourceW(check, MAKEINTRESOURCEW(135), L"BIN"), nullptr) << "the rest stays";
        FreeLibrary(check);
    }
    container::ProjectSettings settings = testProject();
    settings.runMode = runMode;
    settings.forms[0].movie = container::scrambleMovie(projectMovie(9, script));
    const fs::path exe = folder / L"kiosk_app.exe";
    EXPECT_TRUE(writeWholeFile(exe, withContainer(host, settings)));
    return exe;
}

bool shown(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

class KioskProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = systemTempPath() / (L"vz_kiosk_e2e_" + std::to_wstring(GetCurrentProcessId()));
        clearLogonState();
    }
    void TearDown() override {
        clearLogonState();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
};

// Catches a kiosk whose module is missing or answers something, a main form that is not a
// borderless full-screen popup, a library that never reaches the temporary folder, a logon screen
// not remembered, and the mend: a taskbar left hidden after the kiosk ends.
TEST_F(KioskProcessTest, KioskProjectLocksAndRestoresAtTheEnd) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&cls);
    HWND taskbar = CreateWindowExW(WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP | WS_VISIBLE, 0, 0, 40,
                                   20, nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(taskbar, nullptr);

    RuntimeProcess process(writeProject(folder, kKioskScript, 2));
    ASSERT_TRUE(process.started()) << process.startError();
    HWND form = process.waitForWindow(kFormWindowClassName, true, 60000);
    ASSERT_NE(form, nullptr) << process.transcript().text();
    RECT rect{};
    GetWindowRect(form, &rect);
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYSCREEN));
    const LONG style = GetWindowLongW(form, GWL_STYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_EQ(style & WS_THICKFRAME, 0);

    // The kiosk hides the stand-in (its request arrives through this thread's messages).
    EXPECT_TRUE(pumpUntil([&] { return !shown(taskbar); }, 60000)) << process.transcript().text();
    const auto folders = process.runtimeFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(*folders.begin() / L"vavOrar2.dll"));

    EXPECT_TRUE(pumpUntil([&] { return !process.running(); }, 60000));
    const auto code = process.waitForExit(1000);
    const Transcript log = process.transcript();
    ASSERT_TRUE(code.has_value()) << log.text();
    EXPECT_EQ(*code, 7u) << log.text();
    pumpFor(300);
    EXPECT_TRUE(shown(taskbar)) << "the kiosk's end shows the taskbar again";
    DestroyWindow(taskbar);

    for (const char* name :
         {"pelk.Application.Kiosk.disableCtrlAltDel", "pelk.Application.Kiosk.disableAltTab",
          "pelk.Application.Kiosk.installLoginScreen", "pelk.Application.Kiosk.disableWindowsTaskbar"}) {
        const auto answers = log.answersFor(name);
        ASSERT_FALSE(answers.empty()) << name << "\n" << log.text();
        for (const std::string& answer : answers) {
            EXPECT_EQ(answer, "<string></string>") << name;
        }
    }
    EXPECT_EQ(logonState(), 1u) << "installLoginScreen is remembered";
    EXPECT_TRUE(process.runtimeFolders().empty()) << "the folder with the library is removed";
}

// Catches the module registered outside kiosk mode.
TEST_F(KioskProcessTest, OtherProjectsHaveNoKioskModule) {
    RuntimeProcess process(writeProject(folder, kOneCallScript, 0));
    ASSERT_TRUE(process.started()) << process.startError();
    std::vector<BoxSeen> boxes;
    const auto code = process.waitForExitDismissing(kRuntimeErrorCaption, 90000, boxes);
    ASSERT_TRUE(code.has_value()) << process.transcript().text();
    EXPECT_EQ(*code, 4u);
    ASSERT_EQ(boxes.size(), 1u) << process.transcript().text();
    bool named = false;
    for (const std::wstring& text : boxes[0].texts) {
        named = named ||
                text.find(L"couldn't locate runtime module: pelk.Application.Kiosk") != std::wstring::npos;
    }
    EXPECT_TRUE(named);
}

// Catches a kiosk that starts without its lock library, or leaves its temporary folder behind.
TEST_F(KioskProcessTest, MissingLockLibraryFailsStartUpCleanly) {
    RuntimeProcess process(writeProject(folder, kOneCallScript, 2, true));
    ASSERT_TRUE(process.started()) << process.startError();
    const auto code = process.waitForExit(60000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, static_cast<DWORD>(-1));
    EXPECT_TRUE(process.runtimeFolders().empty());
}

} // namespace
} // namespace vz::test
