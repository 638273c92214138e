/*
 * Presents a scrambled stretch of a larger byte source as a source of its own, whose reads come
 * back unscrambled in the caller's buffer. The block shares ownership of the file, so the file
 * stays available as long as the block does.
 */
#include "container/unscrambled_block.h"

#include "container/scramble.h"

#include <new>

namespace vz::container {
namespace {

class UnscrambledBlock final : public ByteSource {
public:
    UnscrambledBlock(SharedBytes file, std::uint64_t offset, std::uint64_t size,
                     std::uint32_t addend) noexcept
        : file_(std::move(file)), offset_(offset), size_(size), addend_(addend) {}

    std::uint64_t size() const noexcept override { return size_; }

    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override {
        if (!rangeFits(offset, out.size(), size_) || !file_->read(offset_ + offset, out)) {
            return false;
        }
        // The mask needs the offset within the block and the full block size, not the file offset
        // or the piece's length; otherwise split reads would give different bytes.
        movieScrambleRange(out, offset, size_, addend_);
        return true;
    }

private:
    SharedBytes file_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::uint32_t addend_;
};

} // namespace

SharedBytes unscrambledBlock(SharedBytes file, std::uint64_t offset, std::uint64_t size,
                             std::uint32_t addend) noexcept {
    if (!file) {
        return nullptr;
    }
    try {
        return std::make_shared<const UnscrambledBlock>(std::move(file), offset, size, addend);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace vz::container
