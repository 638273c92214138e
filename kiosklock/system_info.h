// What the library reports of the system: its version number, the user's rights.
#pragma once

namespace vz::kiosklock {

// Major * 100 + minor of the running Windows (601 for Windows 7, 1000 for Windows 10 and 11),
// as the system reports it, not as a compatibility shim would.
int windowsVersion();
// Whether the process's user belongs to the Administrators group (and the token has it enabled).
bool userIsAdministrator();

} // namespace vz::kiosklock
