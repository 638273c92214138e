// The PE loader's bounds arithmetic, checked at 32 bits (where the runtime's i686 build computes
// it) as well as at 64.
#include "platform/pe_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using vz::rangeFits;
using vz::tableFits;

template <typename Size> void checkAtWidth() {
    constexpr Size kMax = std::numeric_limits<Size>::max();
    struct Case {
        Size offset, count, element, total;
        bool fits;
    };
    const Case cases[] = {
        {0, 0, 4, 0, true},
        {0, 4, 4, 16, true},
        {0, 5, 4, 16, false},
        {12, 1, 4, 16, true},
        {13, 1, 4, 16, false},
        {16, 0, 4, 16, true},
        {17, 0, 4, 16, false},
        // 0x40000001 four-byte entries: "4 bytes" once the product wraps at 32 bits.
        {0x100, 0x40000001, 4, 0x1000, false},
        // 0x80000001 two-byte entries: "2 bytes" at 32 bits.
        {0x100, 0x80000001u, 2, 0x1000, false},
        {0, kMax, 1, kMax, true},
        {1, kMax, 1, kMax, false},
        {0, 1, 0, 16, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tableFits<Size>(c.offset, c.count, c.element, c.total), c.fits)
            << c.offset << " " << c.count << "x" << c.element << " in " << c.total;
    }
    // An offset near the top plus a length: the sum would wrap.
    EXPECT_FALSE(rangeFits<Size>(kMax - 2, 4, 0x1000));
    EXPECT_FALSE(rangeFits<Size>(0x10, kMax - 4, 0x1000));
    EXPECT_TRUE(rangeFits<Size>(0xFFC, 4, 0x1000));
    EXPECT_FALSE(rangeFits<Size>(0xFFD, 4, 0x1000));
}

// Catches table and range checks whose size products or sums wrap (on the 32-bit build a huge
// export count times four passed as a small size and the lookup read past the image).
TEST(PeBounds, NoProductOrSumWraps) {
    checkAtWidth<std::uint32_t>();
    checkAtWidth<std::uint64_t>();
}

} // namespace
