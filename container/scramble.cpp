/*
 * Two XOR masks for stored bytes: the string mask changes one byte for each full 512 bytes plus
 * the whole tail, while the block mask changes each byte. The block functions end in
 * movieScrambleRange, which derives the mask from a byte's place in the full block, so whole and
 * piecewise handling agree. No state is kept between calls.
 */
#include "container/scramble.h"

#include "vz/format_settings.h"

namespace vz::container {

std::uint32_t addendOf(BlockKind kind) noexcept {
    switch (kind) {
    case BlockKind::Movie:
        return format::kAddendMovie;
    case BlockKind::Blob:
        return format::kAddendBlob;
    case BlockKind::Splash:
        return format::kAddendSplash;
    case BlockKind::TrayIcon:
        return format::kAddendTrayIcon;
    }
    // Reached only by a value outside the four enumerators, such as a cast integer.
    return 0;
}

void stringScramble(std::span<std::uint8_t> bytes) noexcept {
    const std::size_t n = bytes.size();
    const std::size_t q = n / 512;
    const std::size_t r = n % 512;
    // For n = 1300, q is 2 and r is 276: this loop changes bytes 0 and 513, the next one bytes
    // 1024 to 1299.
    for (std::size_t k = 0; k < q; ++k) {
        const std::size_t pos = 513 * k;
        if (pos >= n) {
            break;
        }
        bytes[pos] ^= static_cast<std::uint8_t>(format::kScrambleS +
                                                format::kScrambleM * static_cast<std::uint32_t>(k));
    }
    for (std::size_t j = 0; j < r; ++j) {
        bytes[512 * q + j] ^= static_cast<std::uint8_t>(static_cast<std::uint32_t>(r) + format::kScrambleS +
                                                        format::kScrambleM * static_cast<std::uint32_t>(j));
    }
}

// The direct form of the mask that movieScrambleRange steps through; both must give the same byte
// for the same index, size and addend.
std::uint8_t movieMaskByte(std::size_t index, std::size_t size, std::uint32_t addend) noexcept {
    return static_cast<std::uint8_t>(format::kScrambleM * static_cast<std::uint32_t>(index) +
                                     static_cast<std::uint32_t>(size) + addend);
}

void movieScrambleInPlace(std::span<std::uint8_t> bytes, std::uint32_t addend) noexcept {
    movieScrambleRange(bytes, 0, bytes.size(), addend);
}

void movieScrambleRange(std::span<std::uint8_t> piece, std::uint64_t firstIndex, std::uint64_t blockSize,
                        std::uint32_t addend) noexcept {
    // The mask is M*i + n + K; step it by M instead of multiplying each time. Only its low byte
    // is used, so arithmetic modulo 2^32 gives the same bytes.
    std::uint32_t mask = format::kScrambleM * static_cast<std::uint32_t>(firstIndex) +
                         static_cast<std::uint32_t>(blockSize) + addend;
    for (std::uint8_t& byte : piece) {
        byte ^= static_cast<std::uint8_t>(mask);
        mask += format::kScrambleM;
    }
}

std::vector<std::uint8_t> movieScramble(std::span<const std::uint8_t> bytes, std::uint32_t addend) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    movieScrambleInPlace(out, addend);
    return out;
}

} // namespace vz::container
