/*
 * Keeps the flag as a registry value of the current user: present and nonzero means installed,
 * while a missing or unreadable value means not installed.
 */
#include "kiosklock/logon_screen_state.h"

#include <windows.h>

namespace vz::kiosklock {

bool setLogonScreenInstalled(bool installed) {
    if (!installed) {
        const LSTATUS deleted = RegDeleteKeyValueW(HKEY_CURRENT_USER, kLogonStateKey, kLogonStateValue);
        // A missing value already means not installed, so clearing the state twice succeeds both
        // times.
        return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }
    const DWORD one = 1;
    return RegSetKeyValueW(HKEY_CURRENT_USER, kLogonStateKey, kLogonStateValue, REG_DWORD, &one,
                           sizeof(one)) == ERROR_SUCCESS;
}

bool logonScreenInstalled() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, kLogonStateKey, kLogonStateValue, RRF_RT_REG_DWORD, nullptr,
                        &value, &size) == ERROR_SUCCESS &&
           value != 0;
}

} // namespace vz::kiosklock
