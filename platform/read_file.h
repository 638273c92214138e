// Whole-file reading and writing. Portable: on Windows the wide-character open (_wfopen) is used so
// any path works; elsewhere the path's native narrow form.
#pragma once

#include "platform/portable_handles.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vz {

// A path from wide text: UTF-16 as is on Windows; UTF-8 bytes elsewhere (independent of the
// C locale, which would refuse non-ASCII text).
std::filesystem::path pathFromWide(std::wstring_view text);

// Opens a file with a C mode string ("rb", "wb", ...). Invalid handle on failure.
FileHandle openFile(const std::filesystem::path& path, const char* mode) noexcept;

// 64-bit seek and tell on an open file; tell gives -1 on failure.
bool seekFile(std::FILE* file, std::int64_t offset, int origin) noexcept;
std::int64_t tellFile(std::FILE* file) noexcept;

// Reads a whole file: opened for binary reading, measured by seeking to its end, read into a buffer
// of exactly that size. nullopt when it cannot be opened, measured, allocated or read completely
// (a partly read file gives nothing). An empty file gives an empty buffer.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path) noexcept;

// Creates or truncates the file and writes all bytes. On any failure (open, short write, close) the
// file is removed and false is returned, so no partial file is left behind.
bool writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) noexcept;

// Creates or truncates the file and lets `write` (bool(std::FILE*), not throwing) fill it. On any
// failure (open, `write` false, close) the file is removed and false is returned, as above.
template <typename Write> bool writeFileWith(const std::filesystem::path& path, Write&& write) noexcept {
    FileHandle file = openFile(path, "wb");
    if (!file) {
        return false;
    }
    bool ok = write(file.get());
    ok = std::fclose(file.release()) == 0 && ok;
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return ok;
}

} // namespace vz
