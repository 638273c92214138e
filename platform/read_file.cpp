/*
 * Puts one set of file functions over the differing Windows and POSIX calls. Opening gives an
 * owning handle, while seeking and telling borrow the raw stream and leave it open. Whole files
 * are read through the byte source made for the path and written through writeFileWith, which
 * opens, closes and removes on failure.
 */
#include "platform/read_file.h"

#include "platform/byte_source.h"
#include "platform/text_conversion.h"

#include <iterator>
#include <system_error>

namespace vz {

std::filesystem::path pathFromWide(std::wstring_view text) {
#ifdef _WIN32
    return std::filesystem::path(text);
#else
    const std::string utf8 = wideToUtf8(text);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

FileHandle openFile(const std::filesystem::path& path, const char* mode) noexcept {
#ifdef _WIN32
    // The array starts zeroed and the loop stops one short of its end, so the copy stays
    // terminated; at most 7 mode characters are taken.
    wchar_t wideMode[8] = {};
    for (std::size_t i = 0; i + 1 < std::size(wideMode) && mode[i] != '\0'; ++i) {
        wideMode[i] = static_cast<wchar_t>(mode[i]);
    }
    return FileHandle(_wfopen(path.c_str(), wideMode));
#else
    return FileHandle(std::fopen(path.c_str(), mode));
#endif
}

bool seekFile(std::FILE* file, std::int64_t offset, int origin) noexcept {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

std::int64_t tellFile(std::FILE* file) noexcept {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(ftello(file));
#endif
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& path) noexcept {
    const SharedBytes file = bytesOfFile(path);
    return file ? readAllBytes(*file) : std::nullopt;
}

bool writeWholeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) noexcept {
    return writeFileWith(path, [bytes](std::FILE* file) {
        // An empty span may have a null data pointer, so fwrite is skipped and the new file stays
        // empty.
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
}

} // namespace vz
