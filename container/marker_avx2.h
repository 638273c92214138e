// The marker search's fast skip for processors with AVX2: 64 starts tested per step with 32-byte
// compares. Built with AVX2 enabled for its own file only and called only when the processor has
// it (markerSearchHasAvx2); the file holds no inline library code, so no function compiled for
// AVX2 can be shared with code that runs without it.
#pragma once

#include <cstddef>

namespace vz::container::detail {

// Steps of 64 from `start` while at least 72 bytes are left (a step reads 65 bytes, its last
// candidate ends 7 bytes after it): gives the first step whose 64 starts hold a candidate (a
// start where `first` and then `second` are), or the first start with fewer than 72 bytes left.
std::size_t skipStepsWithoutCandidatesAvx2(const unsigned char* data, std::size_t size, std::size_t start,
                                           unsigned char first, unsigned char second) noexcept;

} // namespace vz::container::detail
