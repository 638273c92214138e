#include "container/marker_avx512.h"

#include <immintrin.h>

namespace vz::container::detail {

std::size_t skipStepsWithoutCandidatesAvx512(const unsigned char* data, std::size_t size, std::size_t start,
                                             unsigned char first, unsigned char second) noexcept {
    const __m512i firsts = _mm512_set1_epi8(static_cast<char>(first));
    const __m512i seconds = _mm512_set1_epi8(static_cast<char>(second));
    constexpr std::size_t kStep = 128;
    constexpr std::size_t kLeft = kStep + 8;
    while (size - start >= kLeft) {
        const unsigned char* at = data + start;
        // A start is a candidate when its byte is `first` and the next one `second`: one mask
        // bit per start, the second compare only where the first matched.
        const __mmask64 low = _mm512_mask_cmpeq_epi8_mask(
            _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), firsts), _mm512_loadu_si512(at + 1), seconds);
        const __mmask64 high =
            _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 64), firsts),
                                        _mm512_loadu_si512(at + 65), seconds);
        if ((low | high) != 0) {
            break;
        }
        start += kStep;
    }
    return start;
}

} // namespace vz::container::detail
