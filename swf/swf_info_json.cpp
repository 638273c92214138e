/*
 * Turns an already parsed movie into indented JSON by appending to one string in a fixed key
 * order. Each top-level key after the first brings its own leading comma and newline, so a new
 * field can be inserted without touching its neighbours. The three lists at the end share one
 * layout, and values that are not available appear as null.
 */
#include "swf/swf_info_json.h"

#include "platform/json_text.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace vz::swf {
namespace {

// Gives the shortest decimal text that reads back as the same double, independent of the locale,
// so the decimal separator is a point: 12.5 gives 12.5 and 24.0 gives 24. Such text needs at most
// 24 characters, so the buffer has room to spare.
std::string number(double value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string("null");
}

} // namespace

std::string movieInfoJson(const Movie& movie) {
    std::string out = "{\n";
    out += "  \"signature\": ";
    // Any value other than Zlib or Lzma falls through to the uncompressed signature.
    out += movie.compression == Compression::Zlib   ? "\"CWS\""
           : movie.compression == Compression::Lzma ? "\"ZWS\""
                                                    : "\"FWS\"";
    out += ",\n  \"compressed\": ";
    out += movie.compression == Compression::None ? "false" : "true";
    out += ",\n  \"version\": " + std::to_string(movie.version);
    out += ",\n  \"fileLength\": " + std::to_string(movie.declaredFileLength);
    out += ",\n  \"stage\": {\"xMin\": " + std::to_string(movie.stage.xMin) +
           ", \"xMax\": " + std::to_string(movie.stage.xMax) +
           ", \"yMin\": " + std::to_string(movie.stage.yMin) +
           ", \"yMax\": " + std::to_string(movie.stage.yMax) + ", \"width\": " + number(movie.widthPixels()) +
           ", \"height\": " + number(movie.heightPixels()) + "}";
    out += ",\n  \"frameRate\": " + number(movie.frameRate());
    out += ",\n  \"frameCount\": " + std::to_string(movie.frameCount);
    out += ",\n  \"showFrames\": " + std::to_string(movie.showFrameCount);
    out += ",\n  \"background\": ";
    if (movie.background) {
        char colour[16];
        // Six padded digits keep leading zeros: red 0, green 128, blue 255 prints as "0080FF".
        // With its quotes and terminator the text takes 9 of the 16 characters.
        std::snprintf(colour, sizeof colour, "\"%06X\"", static_cast<unsigned>(movie.background->toRrggbb()));
        out += colour;
    } else {
        out += "null";
    }
    out += ",\n  \"labels\": [";
    for (std::size_t i = 0; i < movie.labels.size(); ++i) {
        const FrameLabelInfo& label = movie.labels[i];
        // The separator goes before each element, so the last one leaves no trailing comma, which
        // JSON forbids.
        out += i == 0 ? "\n    " : ",\n    ";
        out += "{\"frame\": " + std::to_string(label.frameIndex) + ", \"name\": " + jsonQuoted(label.name);
        // The key is written only when true; a reader must take its absence as false.
        if (label.namedAnchor) {
            out += ", \"anchor\": true";
        }
        out += "}";
    }
    // An empty list closes on the same line as [], a filled one on a line of its own.
    out += movie.labels.empty() ? "]" : "\n  ]";
    out += ",\n  \"binaryData\": [";
    for (std::size_t i = 0; i < movie.binaryData.size(); ++i) {
        const BinaryDataInfo& blob = movie.binaryData[i];
        out += i == 0 ? "\n    " : ",\n    ";
        out += "{\"id\": " + std::to_string(blob.characterId) +
               ", \"length\": " + std::to_string(blob.payloadLength) + "}";
    }
    out += movie.binaryData.empty() ? "]" : "\n  ]";
    out += ",\n  \"tags\": [";
    for (std::size_t i = 0; i < movie.tags.size(); ++i) {
        const TagInfo& tag = movie.tags[i];
        out += i == 0 ? "\n    " : ",\n    ";
        // An empty view means the code has no known name. It is written as null, not as an empty
        // string, and the numeric code still identifies the tag.
        const std::string_view name = tagName(tag.code);
        out += "{\"code\": " + std::to_string(tag.code) +
               ", \"name\": " + (name.empty() ? std::string("null") : jsonQuoted(name)) +
               ", \"offset\": " + std::to_string(tag.headerOffset) +
               ", \"length\": " + std::to_string(tag.payloadLength) + "}";
    }
    out += movie.tags.empty() ? "]" : "\n  ]";
    // Closes the object and ends the text with a newline.
    out += "\n}\n";
    return out;
}

} // namespace vz::swf
