// Fuzzes the SWF reader: any input must give a movie whose indices lie inside its data, or an
// error with a message; never a crash, hang, leak or out-of-bounds access.
#include "swf/swf_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    vz::swf::ReadOptions options;
    options.maxMovieBytes = 16u * 1024u * 1024u; // keeps inflated inputs well inside the RSS limit
    const vz::swf::ReadResult result = vz::swf::readMovie(std::span<const uint8_t>(data, size), options);
    if (!result) {
        if (result.error.message.empty()) {
            std::abort();
        }
        return 0;
    }
    const vz::swf::Movie& movie = *result.movie;
    std::size_t sum = 0;
    for (const vz::swf::TagInfo& tag : movie.tags) {
        if (tag.payloadOffset + tag.payloadLength > movie.data.size()) {
            std::abort();
        }
        for (const uint8_t byte : movie.payload(tag)) {
            sum += byte; // touches every byte so ASan sees any bad index
        }
    }
    for (const vz::swf::BinaryDataInfo& blob : movie.binaryData) {
        if (blob.payloadOffset + blob.payloadLength > movie.data.size()) {
            std::abort();
        }
    }
    if (movie.tags.empty() || movie.tags.back().code != 0) {
        std::abort(); // an accepted movie always ends with its End tag
    }
    return static_cast<int>(sum & 0);
}
