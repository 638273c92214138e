#include "swf/swf_lzma.h"
#include "swf/swf_lzma_allocator.h"

#include <LzmaEnc.h>

#include <climits>

namespace vz::swf::detail {

std::optional<LzmaEncoded> lzmaEncode(std::span<const uint8_t> body, std::string& error) {
    if (body.size() > INT_MAX) {
        error = "movie is too large to compress";
        return std::nullopt;
    }
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    // The dictionary need not be larger than the movie (the encoder rounds it up to 4 KiB at least).
    props.reduceSize = static_cast<UInt32>(body.size());
    props.numThreads = 1;
    LzmaEncoded encoded;
    // Data that does not compress grows by a little; this room is more than enough.
    SizeT capacity = body.size() + body.size() / 8 + 1024;
    encoded.data.resize(capacity);
    SizeT propsSize = kLzmaPropertiesSize;
    const SRes result =
        LzmaEncode(encoded.data.data(), &capacity, body.data(), body.size(), &props, encoded.properties,
                   &propsSize, /*writeEndMark=*/0, nullptr, lzmaAllocator(), lzmaAllocator());
    if (result != SZ_OK || propsSize != kLzmaPropertiesSize) {
        error =
            result == SZ_ERROR_MEM ? "out of memory while compressing" : "LZMA could not compress the movie";
        return std::nullopt;
    }
    encoded.data.resize(capacity);
    return encoded;
}

} // namespace vz::swf::detail
