// pelk.Application.Kiosk: locks the desktop of a kiosk project (keys, the right mouse button, the
// desktop, the Start button, the taskbar, the logon-screen state) through the lock library.
// Registered only in kiosk mode; registration binds the library and fails without it.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "modules/builtin/lock_library.h"
#include "sdk/runtime_module.h"

#include <functional>
#include <optional>
#include <string>

namespace vz {

class FormInterface;

// A bound lock library: its calls (owned by the library; null entries once it is unloaded) and
// the folder its file lies in.
struct KioskLockBinding {
    const KioskLockCalls* calls = nullptr;
    std::wstring folder;
};

class KioskModule final : public RuntimeModule {
public:
    using Binder = std::function<std::optional<KioskLockBinding>()>;

    static KioskModule& instance();

    // What registerMethods calls to write and bind the library (the application's resource and
    // temporary folder); without one, registration fails.
    void setBinder(Binder binder) { binder_ = std::move(binder); }

    bool registerMethods() override;
    void tick() override {}

    // Each command ignores its arguments and answers the empty text.
    std::wstring disableAltEsc(FormInterface&, const builtin::Arguments&) { return key(27, 1, true); }
    std::wstring disableAltF4(FormInterface&, const builtin::Arguments&) { return key(115, 1, true); }
    std::wstring disableAltTab(FormInterface&, const builtin::Arguments&) { return key(9, 1, true); }
    std::wstring disableAppKey(FormInterface&, const builtin::Arguments&) { return key(93, 0, true); }
    std::wstring disableCtrlAltDel(FormInterface&, const builtin::Arguments&) { return ctrlAltDel(true); }
    std::wstring disableCtrlEsc(FormInterface&, const builtin::Arguments&) { return key(27, 2, true); }
    std::wstring disableRMouseButton(FormInterface&, const builtin::Arguments&) { return key(2, 0, true); }
    std::wstring disableWinKey(FormInterface&, const builtin::Arguments&) { return key(0, 8, true); }
    std::wstring disableWindowsDesktop(FormInterface&, const builtin::Arguments&) { return item(2, true); }
    std::wstring disableWindowsStartButton(FormInterface&, const builtin::Arguments&) {
        return item(3, true);
    }
    std::wstring disableWindowsTaskbar(FormInterface&, const builtin::Arguments&) { return item(5, true); }
    std::wstring enableAltEsc(FormInterface&, const builtin::Arguments&) { return key(27, 1, false); }
    std::wstring enableAltF4(FormInterface&, const builtin::Arguments&) { return key(115, 1, false); }
    std::wstring enableAltTab(FormInterface&, const builtin::Arguments&) { return key(9, 1, false); }
    std::wstring enableAppKey(FormInterface&, const builtin::Arguments&) { return key(93, 0, false); }
    std::wstring enableCtrlAltDel(FormInterface&, const builtin::Arguments&) { return ctrlAltDel(false); }
    std::wstring enableCtrlEsc(FormInterface&, const builtin::Arguments&) { return key(27, 2, false); }
    std::wstring enableRMouseButton(FormInterface&, const builtin::Arguments&) { return key(2, 0, false); }
    std::wstring enableWinKey(FormInterface&, const builtin::Arguments&) { return key(0, 8, false); }
    std::wstring enableWindowsDesktop(FormInterface&, const builtin::Arguments&) { return item(2, false); }
    std::wstring enableWindowsStartButton(FormInterface&, const builtin::Arguments&) {
        return item(3, false);
    }
    std::wstring enableWindowsTaskbar(FormInterface&, const builtin::Arguments&) { return item(5, false); }
    std::wstring installLoginScreen(FormInterface&, const builtin::Arguments&);
    std::wstring uninstallLoginScreen(FormInterface&, const builtin::Arguments&);

private:
    KioskModule();

    std::wstring key(int virtualKey, int modifiers, bool disable);
    std::wstring item(int code, bool disable);
    std::wstring ctrlAltDel(bool disable);
    bool logonScreenInstalled() const;
    const KioskLockCalls& calls() const noexcept { return lock_.calls ? *lock_.calls : kUnbound; }

    static constexpr KioskLockCalls kUnbound{};

    Binder binder_;
    KioskLockBinding lock_;
};

} // namespace vz
