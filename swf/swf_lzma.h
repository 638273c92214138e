// The LZMA data of ZWS movies, over the LZMA SDK's decoder and encoder (built from the sources
// Debian's lzma-dev package carries). Internal to the SWF library: the reader decodes, the writer
// encodes; each half lives in its own file so that a program that only reads links no encoder.
#pragma once

#include "swf/swf_format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vz::swf::detail {

enum class LzmaOutcome {
    Complete,      // `wanted` bytes came out
    InputEnded,    // the data ended first (or with an end marker before `wanted` bytes)
    Corrupt,       // the data is not a valid LZMA stream
    BadProperties, // the property bytes name an impossible model
    OutOfMemory,
};

// Decodes raw LZMA data (no size field) with its five property bytes, appending to `out` until it
// has grown by `wanted` bytes. `out` grows with what really comes out, so data claiming a huge size
// costs only what it decodes to; on every outcome it ends holding exactly the bytes produced. An
// allocation failure of `out` itself throws std::bad_alloc (the decoder's state is freed first).
LzmaOutcome lzmaDecode(std::span<const uint8_t, kLzmaPropertiesSize> properties,
                       std::span<const uint8_t> compressed, std::size_t wanted, std::vector<uint8_t>& out);

struct LzmaEncoded {
    uint8_t properties[kLzmaPropertiesSize] = {};
    std::vector<uint8_t> data; // the LZMA data, without an end marker
};

// Encodes `body` at the encoder's normal level, with a dictionary no larger than the body. Empty
// with `error` set on failure (out of memory, a body over 2 GiB).
std::optional<LzmaEncoded> lzmaEncode(std::span<const uint8_t> body, std::string& error);

} // namespace vz::swf::detail
