/*
 * Turns the script commands of kiosk mode into calls on the bound lock library. Registration has
 * to come first: it gets the library's calls and folder from the binder and keeps them in lock_,
 * which the commands read through calls(); until then that gives a table of null entries and the
 * commands lock nothing. Key commands go through key(), desktop items through item(), and
 * Ctrl+Alt+Del passes an extra check first.
 */
#include "modules/builtin/kiosk_module.h"

#include "modules/builtin/builtin_method.h"
#include "platform/trace.h"

#include <windows.h>

namespace vz {

using builtin::Arguments;

namespace {

// Option codes passed through to the library's logon-screen calls.
constexpr int kInstallOption = 25;
constexpr int kUninstallOption = 26;
// Ctrl+Alt+Del: Delete with Ctrl (2) and Alt (1).
constexpr int kDeleteKey = 46;
constexpr int kCtrlAlt = 3;

} // namespace

KioskModule::KioskModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Application.Kiosk") {}

KioskModule& KioskModule::instance() {
    static KioskModule module;
    return module;
}

bool KioskModule::registerMethods() {
    // The binder is tested before use because calling an empty std::function throws; an unset
    // binder then counts the same as one that finds no library.
    std::optional<KioskLockBinding> bound = binder_ ? binder_() : std::nullopt;
    if (!bound || !bound->calls) {
        VZ_TRACE_ERROR(L"bind the kiosk lock library", 0);
        return false;
    }
    // Reached only with a usable call table, so a failed registration leaves lock_ as it was and
    // adds no command.
    lock_ = std::move(*bound);
    using Command = std::wstring (KioskModule::*)(FormInterface&, const Arguments&);
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"disableAltEsc", &KioskModule::disableAltEsc},
        {L"disableAltF4", &KioskModule::disableAltF4},
        {L"disableAltTab", &KioskModule::disableAltTab},
        {L"disableAppKey", &KioskModule::disableAppKey},
        {L"disableCtrlAltDel", &KioskModule::disableCtrlAltDel},
        {L"disableCtrlEsc", &KioskModule::disableCtrlEsc},
        {L"disableRMouseButton", &KioskModule::disableRMouseButton},
        {L"disableWinKey", &KioskModule::disableWinKey},
        {L"disableWindowsDesktop", &KioskModule::disableWindowsDesktop},
        {L"disableWindowsStartButton", &KioskModule::disableWindowsStartButton},
        {L"disableWindowsTaskbar", &KioskModule::disableWindowsTaskbar},
        {L"enableAltEsc", &KioskModule::enableAltEsc},
        {L"enableAltF4", &KioskModule::enableAltF4},
        {L"enableAltTab", &KioskModule::enableAltTab},
        {L"enableAppKey", &KioskModule::enableAppKey},
        {L"enableCtrlAltDel", &KioskModule::enableCtrlAltDel},
        {L"enableCtrlEsc", &KioskModule::enableCtrlEsc},
        {L"enableRMouseButton", &KioskModule::enableRMouseButton},
        {L"enableWinKey", &KioskModule::enableWinKey},
        {L"enableWindowsDesktop", &KioskModule::enableWindowsDesktop},
        {L"enableWindowsStartButton", &KioskModule::enableWindowsStartButton},
        {L"enableWindowsTaskbar", &KioskModule::enableWindowsTaskbar},
        {L"installLoginScreen", &KioskModule::installLoginScreen},
        {L"uninstallLoginScreen", &KioskModule::uninstallLoginScreen},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

// Disabling and enabling share one library call that differs in the last argument: disableAltTab
// becomes disableKey(0, 9, 1, 1) and enableAltTab disableKey(0, 9, 1, 0). A null entry makes the
// command do nothing.
std::wstring KioskModule::key(int virtualKey, int modifiers, bool disable) {
    if (calls().disableKey) {
        calls().disableKey(0, virtualKey, modifiers, disable ? 1 : 0);
    }
    return {};
}

std::wstring KioskModule::item(int code, bool disable) {
    if (calls().disableItem) {
        calls().disableItem(code, disable ? 1 : 0);
    }
    return {};
}

bool KioskModule::logonScreenInstalled() const {
    // The entry is tested before it is called, so an unbound library reads as no logon screen
    // installed.
    return calls().isGinaInstalled && calls().isGinaInstalled() != 0;
}

std::wstring KioskModule::ctrlAltDel(bool disable) {
    // Only a replacement logon screen could act on Ctrl+Alt+Del.
    if (logonScreenInstalled()) {
        return key(kDeleteKey, kCtrlAlt, disable);
    }
    return {};
}

std::wstring KioskModule::installLoginScreen(FormInterface&, const Arguments&) {
    // The library looks for what it installs beside itself: its folder is the current directory
    // for exactly the check and the install call. The previous directory is kept whole, however
    // long, so that it can be put back.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    // The size asked for includes the terminating zero: for C:\Kiosk needed is 9, and the second
    // call returns a length of 8.
    std::wstring previous(needed, L'\0');
    const DWORD length = needed ? GetCurrentDirectoryW(needed, previous.data()) : 0;
    // A length of needed or more means the directory grew between the two calls and the buffer was
    // not filled. With nothing to return to, the install is given up before the directory changes.
    if (length == 0 || length >= needed) {
        VZ_TRACE_LAST_ERROR(L"remember the current directory");
        return {};
    }
    previous.resize(length);
    if (!SetCurrentDirectoryW(lock_.folder.c_str())) {
        VZ_TRACE_LAST_ERROR(L"enter the lock library's folder");
    }
    if (!logonScreenInstalled() && calls().installGina) {
        calls().installGina(kInstallOption);
    }
    // The current directory belongs to the whole process; left changed, it would for instance
    // redirect the library module's ExecPath commands into this folder.
    SetCurrentDirectoryW(previous.c_str());
    return {};
}

std::wstring KioskModule::uninstallLoginScreen(FormInterface&, const Arguments&) {
    if (logonScreenInstalled() && calls().uninstallGina) {
        calls().uninstallGina(kUninstallOption);
    }
    return {};
}

} // namespace vz
