// The container marker and the search for its first occurrence in a file or in memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace vz::container {

// The eight marker bytes. They are assembled at run time from masked values so the sequence never
// appears in a binary we build (the runtime scans its own file for it).
std::array<std::uint8_t, 8> containerMarker() noexcept;

// Default block size of the marker search.
inline constexpr std::size_t kSearchBlockSize = std::size_t{1} << 20;

// Returns the offset of the first byte after the first marker occurrence in `bytes`, or nullopt
// when it holds none. Runs at about the speed of one memchr pass.
std::optional<std::size_t> findMarker(std::span<const std::uint8_t> bytes) noexcept;

// Which vector instructions the in-memory search may use: the widest the processor has (what
// findMarker does: AVX-512, else AVX2, where the processor has them in x86_64 builds), AVX2 at
// most, or SSE2 at most (tests run each against a plain search). Builds without SSE2 search with
// memchr either way.
enum class MarkerVectors { Widest, Avx2, Sse2 };
std::optional<std::size_t> findMarker(std::span<const std::uint8_t> bytes, MarkerVectors vectors) noexcept;

// Reads the open file from its current position in blocks and returns the offset (from the
// position where the search started) of the first byte after the first marker occurrence, or
// nullopt at the end of the file or on a read error. The file position afterwards is unspecified.
std::optional<std::uint64_t> findMarker(std::FILE* file, std::size_t blockSize = kSearchBlockSize);

} // namespace vz::container
