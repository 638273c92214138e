// Icon files (.ico): the directory and its images, checked before they go into a runtime as its
// icon group. The file comes from the user, so every count, size and offset is checked against
// the bytes that are there.
#pragma once

#include "tools/vzpack/le_bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::vzpack {

// One image of an icon, with its directory entry as the group resource repeats it.
struct IconImage {
    std::uint8_t width = 0; // 0 stands for 256, as in the file
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    ByteBuffer data; // a PNG file, or a DIB: BITMAPINFOHEADER, palette, colour and mask bits
};

// Limits: an icon image is at most 256 x 256 pixels (a larger one Windows does not show as an
// icon); a file of more than 4 MiB or more than 256 images is surely not meant as one.
inline constexpr std::size_t kMaxIconFileSize = std::size_t{4} << 20;
inline constexpr std::size_t kMaxIconImages = 256;

// The images of an icon file, in file order; nullopt with `error` saying what is wrong
// ("not an icon file: ...", "image 2: ..."). Directory entries whose planes and bit count are
// both 0 (some writers leave them so) get the values of the image itself.
std::optional<std::vector<IconImage>> parseIconFile(ByteView bytes, std::string& error);

// The group icon resource (RT_GROUP_ICON) for the images, the i-th stored as RT_ICON ids[i].
ByteBuffer iconGroupResource(const std::vector<IconImage>& images, const std::vector<std::uint16_t>& ids);

// The RT_ICON ids a group icon resource names, in order; nullopt when it is malformed.
std::optional<std::vector<std::uint16_t>> iconGroupIds(ByteView group);

// The images a group icon resource lists, with their directory entries; `imageOf` gives the
// RT_ICON data of an id (nullptr when there is none). nullopt when the group is malformed or
// names an image that is missing.
template <typename ImageOf>
std::optional<std::vector<IconImage>> iconGroupImages(ByteView group, ImageOf&& imageOf) {
    const auto ids = iconGroupIds(group);
    if (!ids) {
        return std::nullopt;
    }
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < ids->size(); ++i) {
        const std::size_t entry = 6 + 14 * i;
        const ByteBuffer* data = imageOf((*ids)[i]);
        if (data == nullptr) {
            return std::nullopt;
        }
        images.push_back(IconImage{group[entry], group[entry + 1], group[entry + 2],
                                   *readU16(group, entry + 4), *readU16(group, entry + 6), *data});
    }
    return images;
}

// An .ico file holding the images, in order.
ByteBuffer iconFileBytes(const std::vector<IconImage>& images);

} // namespace vz::vzpack
