/*
 * Answers two questions about the running system by asking Windows at each call; nothing is kept
 * between calls, and a failed query gives 0 or false.
 */
#include "kiosklock/system_info.h"

#include <windows.h>

namespace vz::kiosklock {

int windowsVersion() {
    // GetVersionEx answers 6.2 to programs without a manifest from Windows 8.1 on; the kernel's
    // own call does not.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto getVersion = reinterpret_cast<RtlGetVersionFn>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (getVersion && getVersion(&info) == 0) {
            // Version 6.1 becomes 6 * 100 + 1 = 601, so versions compare as plain numbers.
            return static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
        }
    }
    return 0;
}

bool userIsAdministrator() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                  0, 0, 0, 0, &administrators)) {
        return false;
    }
    BOOL member = FALSE;
    // The null token means the calling thread's own effective rights. A failed check counts as not
    // being an administrator.
    const bool checked = CheckTokenMembership(nullptr, administrators, &member) != 0;
    FreeSid(administrators);
    return checked && member;
}

} // namespace vz::kiosklock
