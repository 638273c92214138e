// Read-only bytes that readers take in pieces: held in memory, or left in a file and read when
// asked, so that a large movie need not be copied into memory before its player reads it.
// A source never changes once made; it is shared (SharedBytes) by everyone reading it, and any
// number of readers may read it at once, from any thread. Portable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vz {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const noexcept = 0;
    // Copies the out.size() bytes that start at `offset`; false, with `out` unspecified, when they
    // reach past the end or cannot be read.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept = 0;
};

using SharedBytes = std::shared_ptr<const ByteSource>;

// True when `count` bytes from `offset` lie within `size` bytes (without overflowing).
constexpr bool rangeFits(std::uint64_t offset, std::uint64_t count, std::uint64_t size) noexcept {
    return offset <= size && count <= size - offset;
}

// The bytes, held in memory by the source. Null only when the source cannot be allocated.
SharedBytes bytesInMemory(std::vector<std::uint8_t> bytes) noexcept;

// The file's bytes as they are when it is opened: the file is opened and measured now and read
// when asked. Null when it cannot be opened or measured.
SharedBytes bytesOfFile(const std::filesystem::path& path) noexcept;

// The whole source in one buffer; nullopt when it cannot be read or allocated.
std::optional<std::vector<std::uint8_t>> readAllBytes(const ByteSource& source) noexcept;

// The byte at `index`; nullopt past the end or when it cannot be read.
std::optional<std::uint8_t> byteAt(const ByteSource& source, std::uint64_t index) noexcept;

// Creates or truncates the file and writes the source's bytes to it in pieces, `edit` applied to
// each piece first (given the piece and its offset). On any failure the file is removed and false
// is returned, as with writeWholeFile.
bool writeFileFrom(const std::filesystem::path& path, const ByteSource& source,
                   void (*edit)(std::span<std::uint8_t> piece, std::uint64_t offset) = nullptr) noexcept;

} // namespace vz
