// Helpers shared by the host adapter's tests.
#pragma once

#include <windows.h>

#include <vector>

namespace vz::test {

// A copy of resource BIN `id` of this executable (empty when missing).
inline std::vector<unsigned char> resourceCopy(int id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(self, MAKEINTRESOURCEW(id), L"BIN");
    if (!info) {
        return {};
    }
    HGLOBAL data = LoadResource(self, info);
    const DWORD size = SizeofResource(self, info);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(data));
    if (!bytes) {
        return {};
    }
    return std::vector<unsigned char>(bytes, bytes + size);
}

} // namespace vz::test
