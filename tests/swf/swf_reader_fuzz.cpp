// Fuzzes the SWF reader in both modes: any input must give a movie whose indices lie inside its
// data, or an error with a message; never a crash, hang, leak or out-of-bounds access. A movie the
// strict reader accepts must read the same tolerantly, with nothing to warn about; the tolerant
// reader accepts at least what the strict one does.
#include "swf/swf_reader.h"

#include <cstdlib>

namespace {

// Aborts unless `result` is a consistent reading; the sum touches every payload byte, so ASan
// sees any bad index.
std::size_t check(const vz::swf::ReadResult& result, vz::swf::ReadMode mode) {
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
            sum += byte;
        }
    }
    for (const vz::swf::BinaryDataInfo& blob : movie.binaryData) {
        if (blob.payloadOffset + blob.payloadLength > movie.data.size()) {
            std::abort();
        }
    }
    for (const vz::swf::ReadError& warning : movie.warnings) {
        if (warning.message.empty()) {
            std::abort();
        }
    }
    if (mode == vz::swf::ReadMode::Strict &&
        (movie.tags.empty() || movie.tags.back().code != 0 || !movie.warnings.empty())) {
        std::abort(); // a strictly accepted movie always ends with its End tag
    }
    if (movie.data.size() > movie.declaredFileLength) {
        std::abort(); // never more than the header declares
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    vz::swf::ReadOptions strict;
    strict.maxMovieBytes = 16u * 1024u * 1024u; // keeps decoded inputs well inside the RSS limit
    vz::swf::ReadOptions tolerant = strict;
    tolerant.mode = vz::swf::ReadMode::Tolerant;
    const vz::swf::ReadResult strictRead = vz::swf::readMovie(bytes, strict);
    const vz::swf::ReadResult tolerantRead = vz::swf::readMovie(bytes, tolerant);
    std::size_t sum = check(strictRead, vz::swf::ReadMode::Strict);
    sum += check(tolerantRead, vz::swf::ReadMode::Tolerant);
    if (strictRead) {
        if (!tolerantRead || !tolerantRead.movie->warnings.empty() ||
            tolerantRead.movie->data != strictRead.movie->data ||
            tolerantRead.movie->tags.size() != strictRead.movie->tags.size() ||
            tolerantRead.movie->labels.size() != strictRead.movie->labels.size()) {
            std::abort();
        }
    }
    return static_cast<int>(sum & 0);
}
