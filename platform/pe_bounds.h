// Bounds checks for offsets, lengths and tables that a PE image states about itself, written so
// that no sum or product can wrap whatever the width of the size type: on the 32-bit build a
// count times an element size wraps easily (0x40000001 entries of 4 bytes are "4 bytes").
// Portable; no Windows header.
#pragma once

namespace vz {

// [offset, offset + length) lies within [0, total).
template <typename Size> constexpr bool rangeFits(Size offset, Size length, Size total) noexcept {
    return offset <= total && length <= total - offset;
}

// `count` elements of `elementSize` bytes from `offset` lie within [0, total).
template <typename Size>
constexpr bool tableFits(Size offset, Size count, Size elementSize, Size total) noexcept {
    return elementSize != 0 && offset <= total && count <= (total - offset) / elementSize;
}

} // namespace vz
