/*
 * Serves ranges of bytes through one interface, from a vector or from an open file, and builds
 * whole-buffer, single-byte and file-copy helpers on it. The factories return null instead of
 * throwing, and the helpers use just size() and read(), so they work with either kind of source.
 * Each read carries its own offset, so callers share no cursor and may read in any order. A range
 * that does not fit fails whole and is never shortened.
 */
#include "platform/byte_source.h"

#include "platform/read_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace vz {
namespace {

// Pieces in which a source is written to a file.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

// Needs no lock: the vector is not changed after construction, so concurrent reads only copy from
// it.
class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(std::vector<std::uint8_t> bytes) noexcept : bytes_(std::move(bytes)) {}

    std::uint64_t size() const noexcept override { return bytes_.size(); }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override {
        if (!rangeFits(offset, out.size(), bytes_.size())) {
            return false;
        }
        // An empty vector or span may have a null data(), which memcpy must not be given even for
        // zero bytes.
        if (!out.empty()) {
            std::memcpy(out.data(), bytes_.data() + offset, out.size());
        }
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// The size is fixed at construction. If the file shrinks later, a range past its new end still
// passes the range check, but fread comes up short and the read fails.
class FileBytes final : public ByteSource {
public:
    FileBytes(FileHandle file, std::uint64_t size) noexcept : file_(std::move(file)), size_(size) {}

    std::uint64_t size() const noexcept override { return size_; }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override {
        if (!rangeFits(offset, out.size(), size_)) {
            return false;
        }
        if (out.empty()) {
            return true;
        }
        // One file position serves every reader: the seek and the read go together.
        const std::lock_guard<std::mutex> lock(mutex_);
        // The cast cannot overflow: offset is at most size_, which bytesOfFile took from a
        // non-negative int64.
        return seekFile(file_.get(), static_cast<std::int64_t>(offset), SEEK_SET) &&
               std::fread(out.data(), 1, out.size(), file_.get()) == out.size();
    }

private:
    mutable std::mutex mutex_;
    FileHandle file_;
    std::uint64_t size_;
};

} // namespace

SharedBytes bytesInMemory(std::vector<std::uint8_t> bytes) noexcept {
    try {
        return std::make_shared<const MemoryBytes>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SharedBytes bytesOfFile(const std::filesystem::path& path) noexcept {
    FileHandle file = openFile(path, "rb");
    if (!file) {
        return nullptr;
    }
    // Reads go straight into the reader's buffer; stdio's own buffer would only add a copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    // The position is left at the end, which is harmless because every non-empty read seeks first.
    if (!seekFile(file.get(), 0, SEEK_END)) {
        return nullptr;
    }
    const std::int64_t size = tellFile(file.get());
    if (size < 0) {
        return nullptr;
    }
    try {
        return std::make_shared<const FileBytes>(std::move(file), static_cast<std::uint64_t>(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::optional<std::vector<std::uint8_t>> readAllBytes(const ByteSource& source) noexcept {
    const std::uint64_t size = source.size();
    // A vector refuses larger sizes with length_error, which the bad_alloc handler below would
    // miss, ending the program in this noexcept function.
    if (size > SIZE_MAX / 2) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (!source.read(0, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::uint8_t> byteAt(const ByteSource& source, std::uint64_t index) noexcept {
    std::uint8_t byte = 0;
    if (index >= source.size() || !source.read(index, std::span<std::uint8_t>(&byte, 1))) {
        return std::nullopt;
    }
    return byte;
}

bool writeFileFrom(const std::filesystem::path& path, const ByteSource& source,
                   void (*edit)(std::span<std::uint8_t> piece, std::uint64_t offset)) noexcept {
    const std::uint64_t size = source.size();
    std::vector<std::uint8_t> piece;
    try {
        // An empty source gives an empty buffer, and the loop below then writes nothing.
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kWritePiece)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return writeFileWith(path, [&](std::FILE* file) {
        // A source of 2.5 MiB goes out as pieces at 0, 1048576 and 2097152, the last one 524288
        // bytes long.
        for (std::uint64_t at = 0; at < size;) {
            const std::span<std::uint8_t> part(
                piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(size - at, piece.size())));
            if (!source.read(at, part)) {
                return false;
            }
            // Changes the copy in the buffer, so the source keeps its bytes.
            if (edit != nullptr) {
                edit(part, at);
            }
            if (std::fwrite(part.data(), 1, part.size(), file) != part.size()) {
                return false;
            }
            at += part.size();
        }
        return true;
    });
}

} // namespace vz
