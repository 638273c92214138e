// Resources of the test executable and PE image surgery, for the tests that load DLLs from memory
// (the loader in platform/ and the player host in playerhost/).
#pragma once

#include <windows.h>

#include <cstring>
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

// Grows the TLS template of a PE image held in `image` by `extra` zero-fill bytes, as an image
// using native thread-local variables would have. False when the image has no TLS directory.
inline bool growTlsTemplate(std::vector<unsigned char>& image, DWORD extra) {
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof(dos));
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image.data() + dos.e_lfanew);
    const DWORD rva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].VirtualAddress;
    if (!rva) {
        return false;
    }
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData) {
            const std::size_t offset = section->PointerToRawData + (rva - section->VirtualAddress);
            auto* tls = reinterpret_cast<IMAGE_TLS_DIRECTORY*>(image.data() + offset);
            tls->SizeOfZeroFill += extra;
            return true;
        }
    }
    return false;
}

} // namespace vz::test
