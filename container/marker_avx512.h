// The marker search's fast skip for processors with AVX-512 (F and BW): 128 starts tested per
// step with 64-byte compares into mask registers. Built with AVX-512 enabled for its own file only
// and called only when the processor and the system have it; the file holds no inline library
// code, so no function compiled for AVX-512 can be shared with code that runs without it.
#pragma once

#include <cstddef>

namespace vz::container::detail {

// Steps of 128 from `start` while at least 136 bytes are left (a step reads 129 bytes, its last
// candidate ends 7 bytes after it): gives the first step whose 128 starts hold a candidate (a
// start where `first` and then `second` are), or the first start with fewer than 136 bytes left.
std::size_t skipStepsWithoutCandidatesAvx512(const unsigned char* data, std::size_t size, std::size_t start,
                                             unsigned char first, unsigned char second) noexcept;

} // namespace vz::container::detail
