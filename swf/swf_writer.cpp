/*
 * Serialises a movie header and a list of tags into one byte vector, and builds the payloads of
 * common tags. The tag builders return self-contained Tag values, and nothing is shared between
 * calls. writeMovie checks the header and tag list, lays the movie out uncompressed, fills in the
 * length field and only then compresses what follows the first 8 bytes. compressMovie enters at
 * that last step with a finished movie. Byte-aligned fields are appended low byte first, while
 * rectangles, matrices and shape records go through a BitWriter whose finished bytes are then
 * appended.
 */
#include "swf/swf_writer.h"

#include "swf/swf_bits.h"
#include "swf/swf_lzma.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vz::swf {
namespace {

// RECT fields have a 5-bit width, so each value must fit a 31-bit signed field.
constexpr int32_t kRectMax = (1 << 30) - 1;
constexpr int32_t kRectMin = -(1 << 30);

// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
void appendU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void appendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Checks the range of each edge only, not their order, so an inverted rectangle passes here;
// defineRectangleShape tests for that itself. Must hold before writeRect is called, because the
// width written there has only 5 bits.
bool rectFits(const Rect& r) {
    for (int32_t v : {r.xMin, r.xMax, r.yMin, r.yMax}) {
        if (v < kRectMin || v > kRectMax) {
            return false;
        }
    }
    return true;
}

// All four fields share one width, that of the widest value, and the order xMin, xMax, yMin, yMax
// is fixed by the format. For edges 0, 11000, 0, 8000 the widest is 11000, which needs 15 bits
// with its sign, so the record is 5 + 4 * 15 = 65 bits and takes 9 bytes.
void writeRect(detail::BitWriter& bits, const Rect& r) {
    unsigned nbits = 1;
    for (int32_t v : {r.xMin, r.xMax, r.yMin, r.yMax}) {
        nbits = std::max(nbits, detail::signedBitsNeeded(v));
    }
    bits.writeUnsigned(nbits, 5);
    for (int32_t v : {r.xMin, r.xMax, r.yMin, r.yMax}) {
        bits.writeSigned(v, nbits);
    }
}

std::vector<uint8_t> rectBytes(const Rect& r) {
    detail::BitWriter bits;
    writeRect(bits, r);
    return bits.finish();
}

// Everything after the 8-byte header, compressed as one zlib stream.
std::optional<std::vector<uint8_t>> compressBody(std::span<const uint8_t> body, std::string& error) {
    // zlib's uLong is 32 bits on Windows. Stopping at half its range keeps both the casts below
    // and the slightly larger result of compressBound from wrapping.
    if (body.size() > ULONG_MAX / 2) {
        error = "movie is too large to compress";
        return std::nullopt;
    }
    // Serves twice: the worst-case output size going into compress2, and the size really used
    // coming out. The resize below then trims the unused tail.
    uLongf capacity = compressBound(static_cast<uLong>(body.size()));
    std::vector<uint8_t> out(capacity);
    const int status =
        compress2(out.data(), &capacity, body.data(), static_cast<uLong>(body.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK) {
        error =
            status == Z_MEM_ERROR ? "out of memory while compressing" : "zlib could not compress the movie";
        return std::nullopt;
    }
    out.resize(capacity);
    return out;
}

// Turns a whole uncompressed movie (header and body) into one with `compression`: the signature
// is set, the version and length fields are kept, everything after them is compressed.
bool compressInPlace(std::vector<uint8_t>& file, Compression compression, std::string& error) {
    // Only the first signature byte differs between the three forms, so 'W' and 'S' stay as they
    // are. The vector must already hold the whole 8-byte header. When compression fails this byte
    // has been changed already, so callers must drop the vector on a false return.
    file[0] = compression == Compression::Zlib ? 'C' : compression == Compression::Lzma ? 'Z' : 'F';
    if (compression == Compression::Zlib) {
        auto body = compressBody(std::span<const uint8_t>(file).subspan(kFileHeaderSize), error);
        if (!body) {
            return false;
        }
        // The compressor read from a span into this same vector, so the old body may be cut off
        // only now that the result sits in its own buffer.
        file.resize(kFileHeaderSize);
        file.insert(file.end(), body->begin(), body->end());
    } else if (compression == Compression::Lzma) {
        auto body = detail::lzmaEncode(std::span<const uint8_t>(file).subspan(kFileHeaderSize), error);
        if (!body) {
            return false;
        }
        file.resize(kFileHeaderSize);
        // The LZMA form has an extra 32-bit field between the header and the stream: the size of
        // the compressed data alone, without the properties that follow it.
        appendU32(file, static_cast<uint32_t>(body->data.size()));
        file.insert(file.end(), std::begin(body->properties), std::end(body->properties));
        file.insert(file.end(), body->data.begin(), body->data.end());
    }
    return true;
}

WriteResult writeMovieImpl(const MovieHeader& header, std::span<const Tag> tagList) {
    WriteResult result;
    // Everything that can be refused from the input alone is checked before any bytes are built.
    if (!rectFits(header.stage)) {
        result.error = "stage rectangle does not fit the file format (each edge within +/-2^30 twips)";
        return result;
    }
    std::size_t showFrames = 0;
    for (const Tag& tag : tagList) {
        // The code shares a 16-bit field with a 6-bit length, which leaves 10 bits: 1023 << 6 |
        // 0x3f is exactly 0xffff, and a larger code would lose its top bits.
        if (tag.code > kMaxTagCode) {
            result.error = "tag code " + std::to_string(tag.code) + " is above 1023";
            return result;
        }
        if (tag.payload.size() > std::numeric_limits<uint32_t>::max()) {
            result.error = "a tag payload is larger than 4 GiB";
            return result;
        }
        if (tag.code == static_cast<uint16_t>(TagCode::ShowFrame)) {
            ++showFrames;
        }
    }
    // The limit applies only when the count is derived. An explicit frame count is written as
    // given, without being compared with the ShowFrame tags.
    if (!header.frameCount && showFrames > 0xffff) {
        result.error = "more than 65535 frames";
        return result;
    }
    const uint16_t frameCount = header.frameCount.value_or(static_cast<uint16_t>(showFrames));

    // The last four bytes hold the place of the file length, which is known only after the tags
    // have been appended.
    std::vector<uint8_t> file = {'F', 'W', 'S', header.version, 0, 0, 0, 0};
    const std::vector<uint8_t> rect = rectBytes(header.stage);
    file.insert(file.end(), rect.begin(), rect.end());
    appendU16(file, header.frameRateFixed88);
    appendU16(file, frameCount);

    auto appendTag = [&file](const Tag& tag) {
        const std::size_t length = tag.payload.size();
        // The low 6 bits hold the length, and 0x3f there announces a separate 32-bit length, so 62
        // is the longest short payload. Code 9 with 3 bytes gives 9 << 6 | 3 = 0x0243, written as
        // 43 02; a payload of exactly 63 bytes takes the long form.
        if (length < 0x3f && !tag.forceLongHeader) {
            appendU16(file, static_cast<uint16_t>((tag.code << 6) | length));
        } else {
            appendU16(file, static_cast<uint16_t>((tag.code << 6) | 0x3f));
            appendU32(file, static_cast<uint32_t>(length));
        }
        file.insert(file.end(), tag.payload.begin(), tag.payload.end());
    };
    for (const Tag& tag : tagList) {
        appendTag(tag);
    }
    // The empty test must come first, as back() on an empty list is undefined. Only the last tag
    // is looked at: an End earlier in the list is copied like any other tag.
    if (tagList.empty() || tagList.back().code != static_cast<uint16_t>(TagCode::End)) {
        appendTag(tags::end());
    }
    if (file.size() > std::numeric_limits<uint32_t>::max()) {
        result.error = "movie is larger than 4 GiB";
        return result;
    }
    // This is the uncompressed size including the 8-byte header, so it has to be stored before
    // compressInPlace shrinks the vector. A size of 300 (0x12c) becomes 2c 01 00 00.
    const auto length = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) {
        file[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    }

    if (!compressInPlace(file, header.compression, result.error)) {
        return result;
    }
    result.bytes = std::move(file);
    return result;
}

} // namespace

Rect stageFromPixels(uint32_t widthPixels, uint32_t heightPixels) {
    const auto twips = [](uint32_t pixels) {
        // The product is taken in 64 bits so that it cannot wrap, then capped at INT32_MAX. The
        // cap lies above kRectMax, so writeMovie refuses an oversized stage instead of writing a
        // wrong one.
        const uint64_t value = uint64_t{pixels} * kTwipsPerPixel;
        return static_cast<int32_t>(std::min<uint64_t>(value, static_cast<uint64_t>(INT32_MAX)));
    };
    return Rect{0, twips(widthPixels), 0, twips(heightPixels)};
}

std::optional<uint16_t> frameRateToFixed(double fps) {
    if (!std::isfinite(fps) || fps <= 0) {
        return std::nullopt;
    }
    // The range is tested after rounding and before the cast, since converting an out-of-range
    // double to an integer is undefined. 29.97 gives 7672; 0.001 rounds to 0 and 255.999 rounds to
    // 65536, and both are refused.
    const double fixed = std::round(fps * 256.0);
    if (fixed < 1 || fixed > 0xffff) {
        return std::nullopt;
    }
    return static_cast<uint16_t>(fixed);
}

WriteResult compressMovie(std::span<const uint8_t> movie, Compression compression) noexcept {
    try {
        WriteResult result;
        if (movie.size() < kFileHeaderSize) {
            result.error = "a movie has at least its 8-byte header";
            return result;
        }
        // Works on a copy because the caller's bytes are read-only. With Compression::None the
        // copy changes at most in its first signature byte.
        std::vector<uint8_t> file(movie.begin(), movie.end());
        if (compressInPlace(file, compression, result.error)) {
            result.bytes = std::move(file);
        }
        return result;
    } catch (...) {
        WriteResult result;
        result.error = "out of memory while compressing the movie";
        return result;
    }
}

WriteResult writeMovie(const MovieHeader& header, std::span<const Tag> tagList) noexcept {
    try {
        return writeMovieImpl(header, tagList);
    } catch (const std::bad_alloc&) {
        WriteResult result;
        result.error = "out of memory while writing the movie";
        return result;
    } catch (...) {
        WriteResult result;
        result.error = "unexpected failure while writing the movie";
        return result;
    }
}

namespace tags {

// The flags sit in the first of four bytes: actionScript3 with useNetwork gives 09 00 00 00.
Tag fileAttributes(const FileAttributesFlags& flags) {
    // First byte, most significant bit first: reserved, UseDirectBlit, UseGPU, HasMetadata,
    // ActionScript3, two reserved, UseNetwork; then 24 reserved bits.
    uint8_t bits = 0;
    bits |= flags.useDirectBlit ? 0x40 : 0;
    bits |= flags.useGpu ? 0x20 : 0;
    bits |= flags.hasMetadata ? 0x10 : 0;
    bits |= flags.actionScript3 ? 0x08 : 0;
    bits |= flags.useNetwork ? 0x01 : 0;
    return Tag{static_cast<uint16_t>(TagCode::FileAttributes), {bits, 0, 0, 0}, false};
}

Tag scriptLimits(uint16_t maxRecursionDepth, uint16_t scriptTimeoutSeconds) {
    Tag tag{static_cast<uint16_t>(TagCode::ScriptLimits), {}, false};
    appendU16(tag.payload, maxRecursionDepth);
    appendU16(tag.payload, scriptTimeoutSeconds);
    return tag;
}

Tag setBackgroundColor(Rgb colour) {
    return Tag{
        static_cast<uint16_t>(TagCode::SetBackgroundColor), {colour.red, colour.green, colour.blue}, false};
}

Tag doAction(std::span<const uint8_t> actionBytes) {
    return Tag{static_cast<uint16_t>(TagCode::DoAction), {actionBytes.begin(), actionBytes.end()}, false};
}

std::optional<Tag> defineRectangleShape(uint16_t shapeId, const Rect& bounds, Rgb fill) {
    // Zero width or height is accepted. The range test also protects the subtractions further
    // down.
    if (!rectFits(bounds) || bounds.xMax < bounds.xMin || bounds.yMax < bounds.yMin) {
        return std::nullopt;
    }
    Tag tag{static_cast<uint16_t>(TagCode::DefineShape), {}, false};
    appendU16(tag.payload, shapeId);
    const std::vector<uint8_t> boundsBytes = rectBytes(bounds);
    tag.payload.insert(tag.payload.end(), boundsBytes.begin(), boundsBytes.end());
    // FILLSTYLEARRAY: one solid fill; LINESTYLEARRAY: empty.
    tag.payload.insert(tag.payload.end(), {1, 0x00, fill.red, fill.green, fill.blue, 0});

    detail::BitWriter bits;
    // One bit is enough for a fill index of 0 or 1, and the FillStyle1 field below must be written
    // with this same width.
    bits.writeUnsigned(1, 4); // NumFillBits
    bits.writeUnsigned(0, 4); // NumLineBits
    // StyleChangeRecord: move to the top-left corner and select fill style 1 (the fill on the
    // right of the path, which is the inside of a clockwise outline with y pointing down).
    const unsigned moveBits =
        std::max(detail::signedBitsNeeded(bounds.xMin), detail::signedBitsNeeded(bounds.yMin));
    bits.writeUnsigned(0, 1); // TypeFlag: non-edge
    bits.writeUnsigned(0, 1); // StateNewStyles
    bits.writeUnsigned(0, 1); // StateLineStyle
    bits.writeUnsigned(1, 1); // StateFillStyle1
    bits.writeUnsigned(0, 1); // StateFillStyle0
    bits.writeUnsigned(1, 1); // StateMoveTo
    // Both coordinates are written with this one width. The pen starts at the shape's origin, so
    // the move takes the corner's coordinates unchanged.
    bits.writeUnsigned(moveBits, 5);
    bits.writeSigned(bounds.xMin, moveBits);
    bits.writeSigned(bounds.yMin, moveBits);
    bits.writeUnsigned(1, 1); // FillStyle1 = 1
    // Straight edges right, down, left, up, as horizontal or vertical line records. A record's
    // delta field is at most 17 bits wide (4-bit NumBits + 2), so long sides take several records.
    constexpr int32_t kMaxEdgeDelta = (1 << 16) - 1;
    const auto edge = [&bits](int32_t total, bool vertical) {
        int64_t remaining = total;
        // Runs at least once, so a side of length 0 still gets its record. A side of 100000
        // becomes two records, 65535 and 34465.
        do {
            const auto delta =
                static_cast<int32_t>(std::clamp<int64_t>(remaining, -kMaxEdgeDelta, kMaxEdgeDelta));
            remaining -= delta;
            // The field stores the width minus 2, so a smaller width would wrap around in unsigned
            // arithmetic. The largest delta needs 17 bits and stores 15, the most that 4 bits can
            // hold.
            const unsigned width = std::max(2u, detail::signedBitsNeeded(delta));
            bits.writeUnsigned(1, 1); // TypeFlag: edge
            bits.writeUnsigned(1, 1); // StraightFlag
            bits.writeUnsigned(width - 2, 4);
            bits.writeUnsigned(0, 1); // GeneralLineFlag: horizontal or vertical only
            bits.writeUnsigned(vertical ? 1 : 0, 1);
            bits.writeSigned(delta, width);
        } while (remaining != 0);
    };
    // With both edges inside the RECT range the difference is at most 2^31 - 1, which still fits
    // int32_t, as does its negation below.
    const int32_t width = bounds.xMax - bounds.xMin;
    const int32_t height = bounds.yMax - bounds.yMin;
    // The four deltas add up to zero on each axis, so the pen ends where it began and the outline
    // is closed. This order gives the clockwise direction that fill style 1 relies on.
    edge(width, false);
    edge(height, true);
    edge(-width, false);
    edge(-height, true);
    bits.writeUnsigned(0, 6); // EndShapeRecord: TypeFlag 0 and five zero state flags
    const std::vector<uint8_t> records = bits.finish();
    tag.payload.insert(tag.payload.end(), records.begin(), records.end());
    return tag;
}

std::optional<Tag> placeObject2(uint16_t characterId, uint16_t depth, int32_t xTwips, int32_t yTwips) {
    // MATRIX translation widths are a 5-bit field, so each value must fit 31 bits.
    if (xTwips < kRectMin || xTwips > kRectMax || yTwips < kRectMin || yTwips > kRectMax) {
        return std::nullopt;
    }
    Tag tag{static_cast<uint16_t>(TagCode::PlaceObject2), {}, false};
    tag.payload.push_back(0x06); // PlaceFlagHasMatrix | PlaceFlagHasCharacter
    // The format puts the depth before the character id, the reverse of this function's
    // parameters.
    appendU16(tag.payload, depth);
    appendU16(tag.payload, characterId);
    // MATRIX: no scale, no rotate, translation only.
    detail::BitWriter bits;
    bits.writeUnsigned(0, 1); // HasScale
    bits.writeUnsigned(0, 1); // HasRotate
    // The format allows a width of 0, which stands for no translation, so a character at the
    // origin needs no coordinate bits.
    const unsigned translateBits = (xTwips == 0 && yTwips == 0) ? 0
                                                                : std::max(detail::signedBitsNeeded(xTwips),
                                                                           detail::signedBitsNeeded(yTwips));
    bits.writeUnsigned(translateBits, 5);
    bits.writeSigned(xTwips, translateBits);
    bits.writeSigned(yTwips, translateBits);
    const std::vector<uint8_t> matrix = bits.finish();
    tag.payload.insert(tag.payload.end(), matrix.begin(), matrix.end());
    return tag;
}

std::optional<Tag> frameLabel(std::string_view name, bool namedAnchor) {
    // The name is stored zero-terminated, so a zero inside it would end the label early and leave
    // the rest to be read as the anchor flag.
    if (name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    Tag tag{static_cast<uint16_t>(TagCode::FrameLabel), {name.begin(), name.end()}, false};
    tag.payload.push_back(0);
    // The anchor flag is an optional byte after the terminator: "ab" gives 61 62 00, and 61 62 00
    // 01 as a named anchor.
    if (namedAnchor) {
        tag.payload.push_back(1);
    }
    return tag;
}

Tag defineBinaryData(uint16_t characterId, std::span<const uint8_t> data) {
    Tag tag{static_cast<uint16_t>(TagCode::DefineBinaryData), {}, false};
    // Room for the 2-byte id and the 4 reserved bytes ahead of the data, so the payload is
    // allocated once.
    tag.payload.reserve(6 + data.size());
    appendU16(tag.payload, characterId);
    appendU32(tag.payload, 0); // reserved
    tag.payload.insert(tag.payload.end(), data.begin(), data.end());
    return tag;
}

Tag showFrame() {
    return Tag{static_cast<uint16_t>(TagCode::ShowFrame), {}, false};
}
Tag end() {
    return Tag{static_cast<uint16_t>(TagCode::End), {}, false};
}

// The code is not checked here; writeMovie refuses it if it is above the limit. A caller that
// needs the long header sets forceLongHeader on the returned tag.
Tag raw(uint16_t code, std::span<const uint8_t> payload) {
    return Tag{code, {payload.begin(), payload.end()}, false};
}

} // namespace tags
} // namespace vz::swf
