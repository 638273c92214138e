// libFuzzer target: the bitmap reader on arbitrary bytes. Whatever it accepts must lie inside
// the input, with pixels of exactly the size its dimensions need.
#include "forms/bmp_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    vz::BmpError error = vz::BmpError::None;
    const std::optional<vz::BmpImage> image = vz::readBmp(file, &error);
    if (!image) {
        if (error == vz::BmpError::None) {
            std::abort();
        }
        return 0;
    }
    const std::uint8_t* end = data + size;
    if (image->info.data() < data || image->info.data() + image->info.size() > end ||
        image->pixels.data() < data || image->pixels.data() + image->pixels.size() > end ||
        image->pixels.size() !=
            static_cast<std::size_t>(image->rowBytes) * static_cast<std::size_t>(image->height) ||
        image->width <= 0 || image->height <= 0) {
        std::abort();
    }
    // Touch every byte the system would read.
    volatile std::uint8_t sum = 0;
    for (std::uint8_t b : image->info) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    for (std::uint8_t b : image->pixels) {
        sum = static_cast<std::uint8_t>(sum + b);
    }
    return 0;
}
