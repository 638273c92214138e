/*
 * Moves the search position past 64-byte steps that hold no adjacent first and second marker
 * bytes, leaving the full marker comparison to the caller.
 */
#include "container/marker_avx2.h"

#include <immintrin.h>

namespace vz::container::detail {

std::size_t skipStepsWithoutCandidatesAvx2(const unsigned char* data, std::size_t size, std::size_t start,
                                           unsigned char first, unsigned char second) noexcept {
    const __m256i firsts = _mm256_set1_epi8(static_cast<char>(first));
    const __m256i seconds = _mm256_set1_epi8(static_cast<char>(second));
    constexpr std::size_t kStep = 64;
    // A candidate at offset 63 needs bytes 63 to 70, so 72 remaining bytes cover it. The
    // subtraction below is unsigned, so start must not exceed size.
    constexpr std::size_t kLeft = kStep + 8;
    while (size - start >= kLeft) {
        const unsigned char* at = data + start;
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 33));
        const __m256i pairs =
            _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a0, firsts), _mm256_cmpeq_epi8(b0, seconds)),
                            _mm256_and_si256(_mm256_cmpeq_epi8(a1, firsts), _mm256_cmpeq_epi8(b1, seconds)));
        // Stopping before the increment keeps the candidate in the returned step: from start 0, a
        // pair at 130 gives 128.
        if (!_mm256_testz_si256(pairs, pairs)) {
            break;
        }
        start += kStep;
    }
    return start;
}

} // namespace vz::container::detail
