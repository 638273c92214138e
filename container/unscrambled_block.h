// A scrambled block left in the file the container was read from, read and unscrambled piece by
// piece when asked: a large movie then has no copy in memory until its player reads it.
#pragma once

#include "platform/byte_source.h"

#include <cstdint>

namespace vz::container {

// The `size` stored bytes of `file` from `offset`, unscrambled (movieScramble with `addend`) as
// they are read. Null when out of memory.
SharedBytes unscrambledBlock(SharedBytes file, std::uint64_t offset, std::uint64_t size,
                             std::uint32_t addend) noexcept;

} // namespace vz::container
