#include "container/marker.h"

#include <cstring>
#include <new>
#include <vector>

namespace vz::container {
namespace {

// The marker XORed with a mask that is only known at run time (a volatile read), so the compiler
// can neither fold the bytes back into a constant nor store them in a row.
constexpr std::array<std::uint8_t, 8> kMasked = {0x14 ^ 0xA5, 0x09 ^ 0x5A, 0x13 ^ 0xC3, 0x49 ^ 0x3C,
                                                 0x49 ^ 0x96, 0x13 ^ 0x69, 0x09 ^ 0xF0, 0x14 ^ 0x0F};
volatile std::uint8_t gMask[8] = {0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69, 0xF0, 0x0F};

// The search looks for this marker byte with memchr, then compares the whole marker around it.
constexpr std::size_t kProbeIndex = 2;

} // namespace

std::array<std::uint8_t, 8> containerMarker() noexcept {
    std::array<std::uint8_t, 8> marker{};
    for (std::size_t i = 0; i < marker.size(); ++i) {
        marker[i] = static_cast<std::uint8_t>(kMasked[i] ^ gMask[i]);
    }
    return marker;
}

std::optional<std::uint64_t> findMarker(std::FILE* file, std::size_t blockSize) {
    const auto marker = containerMarker();
    constexpr std::size_t kKeep = 7; // bytes carried over so a marker across two blocks is found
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
        if (total >= marker.size()) {
            // Every start s in [0, total - 8] is checked; the 0x13 probe of such a start sits at s + 2.
            const std::size_t lastStart = total - marker.size();
            const std::uint8_t* from = data + kProbeIndex;
            const std::uint8_t* const end = data + lastStart + kProbeIndex + 1;
            while (from < end) {
                const auto* hit = static_cast<const std::uint8_t*>(
                    std::memchr(from, marker[kProbeIndex], static_cast<std::size_t>(end - from)));
                if (hit == nullptr) {
                    break;
                }
                const std::uint8_t* start = hit - kProbeIndex;
                if (std::memcmp(start, marker.data(), marker.size()) == 0) {
                    return base + static_cast<std::uint64_t>(start - data) + marker.size();
                }
                from = hit + 1;
            }
        }
        const std::size_t keep = total < kKeep ? total : kKeep;
        std::memmove(data, data + total - keep, keep);
        base += total - keep;
        carry = keep;
    }
}

} // namespace vz::container
