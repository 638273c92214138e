// The number of threads this process has now: a part that starts a thread of its own shows that
// the thread ends with it. Windows.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <cstddef>

namespace vz::test {

inline std::size_t threadCount() {
    std::size_t count = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) {
        return 0;
    }
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL ok = Thread32First(snap, &entry); ok; ok = Thread32Next(snap, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    }
    CloseHandle(snap);
    return count;
}

} // namespace vz::test
