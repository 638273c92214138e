// Benchmark of the window region made from a 1920 x 1080 mask against one pass over the same
// pixels (reading each pixel's blue, green and red bytes, as the region build does), measured in
// the same run. Three masks: an ellipse (one run per row), a full screen of small holes (many
// runs, many 2000-rectangle blocks) and a mask without black. Reports the medians and the
// ratios; asserts nothing.
#include "forms/mask_region.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double nowMs() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Bottom-up 32-bit pixels; `kept(x, y)` says which are not black.
template <typename Kept> std::vector<std::uint8_t> makeMask(Kept kept) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = pixels.data() + static_cast<std::size_t>(kHeight - 1 - y) * kWidth * 4;
        for (int x = 0; x < kWidth; ++x) {
            if (kept(x, y)) {
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0xFF;
            }
        }
    }
    return pixels;
}

// The baseline: one pass over the pixels, counting those that are not black.
std::size_t countKept(const std::vector<std::uint8_t>& pixels) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        kept += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    }
    return kept;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    struct Mask {
        const char* name;
        std::vector<std::uint8_t> pixels;
    };
    const Mask masks[] = {
        {"ellipse", makeMask([](int x, int y) {
             const double dx = (x - kWidth / 2.0) / (kWidth / 2.0);
             const double dy = (y - kHeight / 2.0) / (kHeight / 2.0);
             return dx * dx + dy * dy <= 1.0;
         })},
        {"holes every 8 pixels", makeMask([](int x, int y) { return x % 8 != 0 || y % 8 != 0; })},
        {"no black", makeMask([](int, int) { return true; })},
    };
    std::printf("mask %d x %d, %d rounds, medians\n", kWidth, kHeight, rounds);
    for (const Mask& mask : masks) {
        std::vector<double> baseline;
        std::vector<double> region;
        std::size_t kept = 0;
        vz::MaskRegionStats stats;
        for (int r = 0; r < rounds; ++r) {
            double start = nowMs();
            kept += countKept(mask.pixels);
            baseline.push_back(nowMs() - start);
            start = nowMs();
            vz::UniqueRegion made = vz::regionFromPixels(mask.pixels.data(), kWidth, kHeight, 0, 0, &stats);
            region.push_back(nowMs() - start);
            if (!made) {
                std::printf("%s: no region\n", mask.name);
                return 1;
            }
        }
        const double base = median(baseline);
        const double built = median(region);
        std::printf(
            "%-22s runs %7llu blocks %4u  one pass %8.3f ms  region %9.3f ms  ratio (region/pass) %.1f"
            "  (kept %zu)\n",
            mask.name, static_cast<unsigned long long>(stats.runs), stats.blocks, base, built,
            base > 0 ? built / base : 0.0, kept / static_cast<std::size_t>(rounds));
    }
    return 0;
}
