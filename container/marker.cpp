#include "container/marker.h"

#include <bit>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VZ_MARKER_SSE2 1
#else
#define VZ_MARKER_SSE2 0
#endif

// x86_64 builds also carry an AVX2 and an AVX-512 skip, used when the processor has them.
#if VZ_MARKER_SSE2 && (defined(__x86_64__) || defined(_M_X64))
#include "container/marker_avx2.h"
#include "container/marker_avx512.h"
#define VZ_MARKER_WIDE_SKIPS 1
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#else
#define VZ_MARKER_WIDE_SKIPS 0
#endif

namespace vz::container {
namespace {

// The marker XORed with a mask that is only known at run time (a volatile read), so the compiler
// can neither fold the bytes back into a constant nor store them in a row.
constexpr std::array<std::uint8_t, 8> kMasked = {0x14 ^ 0xA5, 0x09 ^ 0x5A, 0x13 ^ 0xC3, 0x49 ^ 0x3C,
                                                 0x49 ^ 0x96, 0x13 ^ 0x69, 0x09 ^ 0xF0, 0x14 ^ 0x0F};
volatile std::uint8_t gMask[8] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0xF0, 0x0F};

constexpr std::size_t kMarkerSize = 8;

// The scalar search looks for this marker byte with memchr, then compares the whole marker around it.
constexpr std::size_t kProbeIndex = 2;

// Every start in [from, lastStart] is checked, in order.
std::optional<std::size_t> scalarSearch(const std::uint8_t* data, std::size_t from, std::size_t lastStart,
                                        const std::array<std::uint8_t, 8>& marker) noexcept {
    const std::uint8_t* probe = data + from + kProbeIndex;
    const std::uint8_t* const end = data + lastStart + kProbeIndex + 1;
    while (probe < end) {
        const auto* hit = static_cast<const std::uint8_t*>(
            std::memchr(probe, marker[kProbeIndex], static_cast<std::size_t>(end - probe)));
        if (hit == nullptr) {
            return std::nullopt;
        }
        const std::uint8_t* start = hit - kProbeIndex;
        if (std::memcmp(start, marker.data(), kMarkerSize) == 0) {
            return static_cast<std::size_t>(start - data) + kMarkerSize;
        }
        probe = hit + 1;
    }
    return std::nullopt;
}

#if VZ_MARKER_SSE2
// Bytes equal to the marker's first byte at `at + i` and its second at `at + i + 1`: 0xFF at i.
inline __m128i pairMatches(const std::uint8_t* at, __m128i first, __m128i second) noexcept {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second));
}

#if VZ_MARKER_WIDE_SKIPS
#if defined(_MSC_VER)
// The feature bits of cpuid leaf 7 (EBX) when leaf 1 reports every bit of `leaf1Bits` (ECX) and
// the system saves every register set of `savedStates` (XCR0); else 0.
int leaf7FeaturesIfSaved(int leaf1Bits, unsigned long long savedStates) noexcept {
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) {
        return 0;
    }
    __cpuid(info, 1);
    if ((info[2] & leaf1Bits) != leaf1Bits || (_xgetbv(0) & savedStates) != savedStates) {
        return 0;
    }
    __cpuidex(info, 7, 0);
    return info[1];
}
#endif

// Whether the processor has AVX2 and the system saves the 256-bit registers; asked once.
bool processorHasAvx2() noexcept {
#if defined(_MSC_VER)
    // OSXSAVE and AVX; SSE and AVX state; AVX2.
    return (leaf7FeaturesIfSaved((1 << 27) | (1 << 28), 0x6) & (1 << 5)) != 0;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#endif
}

bool hasAvx2() noexcept {
    static const bool has = processorHasAvx2();
    return has;
}

// Whether the processor has AVX-512 F and BW and the system saves the mask and 512-bit
// registers; asked once.
bool processorHasAvx512() noexcept {
#if defined(_MSC_VER)
    // OSXSAVE; SSE, AVX, mask and both halves of the 512-bit state; AVX-512 F and BW.
    constexpr int kFoundationAndBytes = (1 << 16) | (1 << 30);
    return (leaf7FeaturesIfSaved(1 << 27, 0xE6) & kFoundationAndBytes) == kFoundationAndBytes;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
#endif
}

bool hasAvx512() noexcept {
    static const bool has = processorHasAvx512();
    return has;
}
#endif

inline std::uint64_t maskBits(__m128i matches, unsigned shift) noexcept {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(matches))) << shift;
}
#endif

} // namespace

std::array<std::uint8_t, 8> containerMarker() noexcept {
    std::array<std::uint8_t, 8> marker{};
    for (std::size_t i = 0; i < marker.size(); ++i) {
        marker[i] = static_cast<std::uint8_t>(kMasked[i] ^ gMask[i]);
    }
    return marker;
}

std::optional<std::size_t> findMarker(std::span<const std::uint8_t> bytes) noexcept {
    return findMarker(bytes, MarkerVectors::Widest);
}

std::optional<std::size_t> findMarker(std::span<const std::uint8_t> bytes, MarkerVectors vectors) noexcept {
    (void)vectors; // builds without the AVX2 and AVX-512 skips have one search
    if (bytes.size() < kMarkerSize) {
        return std::nullopt;
    }
    const auto marker = containerMarker();
    const std::uint8_t* const data = bytes.data();
    const std::size_t lastStart = bytes.size() - kMarkerSize;
    std::size_t start = 0;
#if VZ_MARKER_SSE2
    // Sixty-four starts per step: a start is a candidate when the marker's first two bytes are
    // there (in random data one in 65,536), and only candidates are compared in full, so the loop
    // runs at the speed of the loads. A step reads bytes [start, start + 65) and its last
    // candidate ends at byte start + 70, so steps run while 72 bytes are left; the scalar search
    // takes the rest.
    const __m128i first = _mm_set1_epi8(static_cast<char>(marker[0]));
    const __m128i second = _mm_set1_epi8(static_cast<char>(marker[1]));
    constexpr std::size_t kStep = 64;
#if VZ_MARKER_WIDE_SKIPS
    // With AVX-512 or AVX2 the steps without a candidate are passed 64 or 32 bytes a compare; a
    // step with one is taken apart below, and the skip goes on after it.
    const bool avx512 = vectors == MarkerVectors::Widest && hasAvx512();
    const bool avx2 = !avx512 && vectors != MarkerVectors::Sse2 && hasAvx2();
#endif
    while (bytes.size() - start >= kStep + kMarkerSize) {
#if VZ_MARKER_WIDE_SKIPS
        if (avx512 || avx2) {
            start = avx512 ? detail::skipStepsWithoutCandidatesAvx512(data, bytes.size(), start, marker[0],
                                                                      marker[1])
                           : detail::skipStepsWithoutCandidatesAvx2(data, bytes.size(), start, marker[0],
                                                                    marker[1]);
            if (bytes.size() - start < kStep + kMarkerSize) {
                break;
            }
        }
#endif
        const std::uint8_t* at = data + start;
        const __m128i v0 = pairMatches(at, first, second);
        const __m128i v1 = pairMatches(at + 16, first, second);
        const __m128i v2 = pairMatches(at + 32, first, second);
        const __m128i v3 = pairMatches(at + 48, first, second);
        // One test per step; the masks are only taken apart when something matched.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) != 0) {
            std::uint64_t mask = maskBits(v0, 0) | maskBits(v1, 16) | maskBits(v2, 32) | maskBits(v3, 48);
            while (mask != 0) { // candidates in increasing order keep the first occurrence
                const std::size_t candidate = start + static_cast<std::size_t>(std::countr_zero(mask));
                if (std::memcmp(data + candidate, marker.data(), kMarkerSize) == 0) {
                    return candidate + kMarkerSize;
                }
                mask &= mask - 1;
            }
        }
        start += kStep;
    }
#endif
    return scalarSearch(data, start, lastStart, marker);
}

std::optional<std::uint64_t> findMarker(std::FILE* file, std::size_t blockSize) {
    // Bytes carried over so a marker across two blocks is found.
    constexpr std::size_t kKeep = kMarkerSize - 1;
    if (blockSize == 0) {
        blockSize = 1;
    }
    std::vector<std::uint8_t> buffer;
    try {
        buffer.resize(blockSize + kKeep);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    std::uint8_t* const data = buffer.data();
    std::size_t carry = 0;  // bytes at the front of the buffer kept from the previous block
    std::uint64_t base = 0; // file offset (from the start of the search) of data[0]
    for (;;) {
        const std::size_t got = std::fread(data + carry, 1, blockSize, file);
        if (got == 0) {
            return std::nullopt; // end of file (or a read error) before any marker
        }
        const std::size_t total = carry + got;
        // The carried bytes hold no whole marker (it would have been found), so the first
        // occurrence in the buffer is the first in the file.
        if (const auto found = findMarker(std::span<const std::uint8_t>(data, total))) {
            return base + *found;
        }
        const std::size_t keep = total < kKeep ? total : kKeep;
        std::memmove(data, data + total - keep, keep);
        base += total - keep;
        carry = keep;
    }
}

} // namespace vz::container
