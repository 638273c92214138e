// The "replacement logon screen installed" state. Supported Windows versions have no replaceable
// logon library, so nothing is installed into the system's logon: the state is only a value under
// the current user's key of this product, kept across runs so that a project sees what it set.
#pragma once

namespace vz::kiosklock {

// HKEY_CURRENT_USER\Software\VerudevIZ\Kiosk, DWORD value "LogonScreenInstalled".
inline constexpr wchar_t kLogonStateKey[] = L"Software\\VerudevIZ\\Kiosk";
inline constexpr wchar_t kLogonStateValue[] = L"LogonScreenInstalled";

bool setLogonScreenInstalled(bool installed);
bool logonScreenInstalled();

} // namespace vz::kiosklock
