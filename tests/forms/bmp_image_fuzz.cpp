// libFuzzer target: the bitmap reader on arbitrary bytes. Whatever it accepts must lie inside
// the input (or inside its own converted copy), with pixels of exactly the size its dimensions
// need; a converted image is 32-bit and bottom-up.
#include "forms/bmp_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    vz::BmpError error = vz::BmpError::None;
    // Converting costs 4 bytes a pixel and a run-length file of a few bytes can claim any size: a
    // smaller limit than the runtime's keeps each run cheap (the limit itself is tested).
    const std::optional<vz::BmpImage> image = vz::readBmp(file, &error, std::uint64_t{1} << 20);
    if (!image) {
        if (error == vz::BmpError::None) {
            std::abort();
        }
        return 0;
    }
    const std::uint8_t* begin = data;
    const std::uint8_t* end = data + size;
    if (image->converted) {
        begin = image->converted->data();
        end = begin + image->converted->size();
        if (image->bitsPerPixel != 32 || image->topDown ||
            image->rowBytes != static_cast<std::uint32_t>(image->width) * 4) {
            std::abort();
        }
    }
    if (image->info.data() < begin || image->info.data() + image->info.size() > end ||
        image->pixels.data() < begin || image->pixels.data() + image->pixels.size() > end ||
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
