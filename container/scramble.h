// The two byte scrambles of the container format. Both are XOR masks, so the same function
// scrambles and unscrambles.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vz::container {

// Addends of the four kinds of scrambled blocks.
enum class BlockKind { Movie, Blob, Splash, TrayIcon };
std::uint32_t addendOf(BlockKind kind) noexcept;

// In place on the n stored bytes of a string: byte 513*k (k < n div 512) is XORed with the low
// byte of S + M*k, and each of the last r = n mod 512 bytes (index j) with the low byte of
// r + S + M*j. Block positions that would fall at or past the end (only possible when
// n div 512 > 512) are skipped, so a long string never writes outside its bytes.
void stringScramble(std::span<std::uint8_t> bytes) noexcept;

// Byte i XORed with the low byte of M*i + n + K, for the whole block of n bytes.
void movieScrambleInPlace(std::span<std::uint8_t> bytes, std::uint32_t addend) noexcept;
// The same on a piece of a block of `blockSize` bytes, the piece starting at the block's byte
// `firstIndex`: a block can then be unscrambled as it is read, piece by piece.
void movieScrambleRange(std::span<std::uint8_t> piece, std::uint64_t firstIndex, std::uint64_t blockSize,
                        std::uint32_t addend) noexcept;
std::vector<std::uint8_t> movieScramble(std::span<const std::uint8_t> bytes, std::uint32_t addend);

// The mask byte movieScramble applies at index i of a block of n bytes.
std::uint8_t movieMaskByte(std::size_t index, std::size_t size, std::uint32_t addend) noexcept;

} // namespace vz::container
