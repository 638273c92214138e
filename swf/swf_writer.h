// Builds SWF movies from a list of tags: the header (signature, version, file length, stage,
// frame rate, frame count) and the tag stream, uncompressed (FWS), zlib-compressed (CWS) or
// LZMA-compressed (ZWS).
// The tag builders below produce the payloads of the tags this system writes; anything else goes
// in as a raw tag. writeMovie reports every failure in its result; the builders only allocate.
#pragma once

#include "swf/swf_format.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz::swf {

struct Tag {
    uint16_t code = 0;
    std::vector<uint8_t> payload;
    // Some readers expect certain tags in the long form even when short; the writer otherwise
    // uses the short header for payloads under 63 bytes.
    bool forceLongHeader = false;
};

struct MovieHeader {
    uint8_t version = 10;
    Compression compression = Compression::None;
    Rect stage{0, 550 * kTwipsPerPixel, 0, 400 * kTwipsPerPixel}; // twips
    uint16_t frameRateFixed88 = 24 * 256;
    // Header frame count; when empty, the number of ShowFrame tags in the list.
    std::optional<uint16_t> frameCount;
};

// Stage rectangle of width x height pixels at the origin.
Rect stageFromPixels(uint32_t widthPixels, uint32_t heightPixels);
// 8.8 fixed-point frame rate, or empty when `fps` is not in (0, 255.99...] after rounding.
std::optional<uint16_t> frameRateToFixed(double fps);

struct WriteResult {
    std::optional<std::vector<uint8_t>> bytes;
    std::string error; // one line, set when `bytes` is empty

    explicit operator bool() const { return bytes.has_value(); }
};

// Writes the header and the tags in order. An End tag is appended when the list does not end with
// one. Fails (with a message) for tag codes above 1023, a stage that does not fit a RECT, more
// than 65535 ShowFrame tags without an explicit frame count, or a movie over 4 GiB.
WriteResult writeMovie(const MovieHeader& header, std::span<const Tag> tags) noexcept;

// The same movie with another compression: `movie` is a whole uncompressed movie (its 8-byte
// header and body, whatever its signature says); the result keeps its version and length fields
// and compresses everything after them. Nothing is parsed, so a damaged movie stays as damaged.
// Fails (with a message) for fewer than 8 bytes or a body the compressor refuses.
WriteResult compressMovie(std::span<const uint8_t> movie, Compression compression) noexcept;

namespace tags {

struct FileAttributesFlags {
    bool useDirectBlit = false;
    bool useGpu = false;
    bool hasMetadata = false;
    bool actionScript3 = false;
    bool useNetwork = false;
};

Tag fileAttributes(const FileAttributesFlags& flags = {});
Tag scriptLimits(uint16_t maxRecursionDepth, uint16_t scriptTimeoutSeconds);
Tag setBackgroundColor(Rgb colour);
// Action records exactly as given; an action list ends with the ActionEndFlag byte 0x00, which
// the caller includes (the writer cannot tell a final 0x00 of data from the terminator).
Tag doAction(std::span<const uint8_t> actionBytes);
// A filled rectangle (one solid fill style, no line style): character `shapeId` covering `bounds`.
// Empty when `bounds` is inverted or does not fit a RECT.
std::optional<Tag> defineRectangleShape(uint16_t shapeId, const Rect& bounds, Rgb fill);
// Places character `characterId` at `depth`, translated by (xTwips, yTwips). Empty when a
// translation is beyond +/-2^30 twips.
std::optional<Tag> placeObject2(uint16_t characterId, uint16_t depth, int32_t xTwips = 0, int32_t yTwips = 0);
// Labels the frame being built. Fails (empty) when `name` contains a zero byte.
std::optional<Tag> frameLabel(std::string_view name, bool namedAnchor = false);
Tag defineBinaryData(uint16_t characterId, std::span<const uint8_t> data);
Tag showFrame();
Tag end();
Tag raw(uint16_t code, std::span<const uint8_t> payload);

} // namespace tags

} // namespace vz::swf
