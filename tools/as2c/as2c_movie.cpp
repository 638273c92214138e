/*
 * Wraps compiled actions in a fixed movie and counts byte patterns in a buffer. The movie is a
 * header plus an ordered tag list, which swf::writeMovie turns into the result. The two functions
 * are independent and keep no state.
 */
#include "tools/as2c/as2c_movie.h"

#include <algorithm>

namespace vz::as2c {

swf::WriteResult buildScriptMovie(std::span<const uint8_t> actions) {
    swf::MovieHeader header;
    header.version = 8;
    header.compression = swf::Compression::None;
    header.stage = swf::stageFromPixels(550, 400);
    // The rate is 8.8 fixed point, so 12 frames per second is stored as 3072.
    header.frameRateFixed88 = 12 * 256;
    // Must agree with the number of showFrame tags added below.
    header.frameCount = 2;

    std::vector<swf::Tag> tags;
    tags.push_back(swf::tags::scriptLimits(2000, 65535));
    tags.push_back(swf::tags::fileAttributes());
    tags.push_back(swf::tags::setBackgroundColor({255, 255, 255}));
    tags.push_back(swf::tags::doAction(actions));
    // A 10 x 10 pixel white square in the top left corner: invisible on the white stage.
    auto shape = swf::tags::defineRectangleShape(1, swf::stageFromPixels(10, 10), {255, 255, 255});
    auto place = swf::tags::placeObject2(1, 1);
    if (!shape || !place)
        return {std::nullopt, "cannot build the shape tags"};
    tags.push_back(std::move(*shape));
    tags.push_back(std::move(*place));
    tags.push_back(swf::tags::showFrame());
    tags.push_back(swf::tags::showFrame());
    tags.push_back(swf::tags::end());
    return swf::writeMovie(header, tags);
}

size_t countOccurrences(std::span<const uint8_t> bytes, std::string_view needle) {
    // An empty needle would otherwise match at every offset.
    if (needle.empty() || bytes.size() < needle.size())
        return 0;
    size_t count = 0;
    // Advances by one byte even after a match, so "aa" is found twice in "aaa".
    for (size_t i = 0; i + needle.size() <= bytes.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i),
                       [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
            ++count;
    return count;
}

} // namespace vz::as2c
