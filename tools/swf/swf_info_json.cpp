/*
 * Turns a parsed movie into JSON text by appending to a single string, without a JSON library and
 * without keeping state between calls. movieInfoJson fixes the order and layout of the members and
 * leaves the delicate values to helpers. Label and tag names go through jsonString, which escapes
 * ASCII itself and asks utf8SequenceLength how many of the other bytes it may copy. Stage size and
 * frame rate go through number.
 */
#include "swf_info_json.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace vz::swf {
namespace {

// Length of the valid UTF-8 sequence starting at `s[i]`, or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    // The bytes are compared as unsigned values, since a plain char may be signed and 0xe2 would
    // then be negative.
    const auto byte = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    uint32_t min = 0;
    uint32_t cp = 0;
    // The lead byte gives the length, the first payload bits and the smallest code point that
    // needs that length. 0xc0 and 0xc1 could only begin overlong forms, and bytes from 0xf5 on
    // would exceed U+10FFFF. ASCII gives 0 too, so the caller must handle it first.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, min = 0x80, cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, min = 0x800, cp = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    // i must lie inside s, or this subtraction would wrap around. A sequence cut off by the end of
    // the text counts as invalid.
    if (s.size() - i < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
    if (cp < min || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) {
        // For example, ED A0 80 has the right shape but decodes to 0xD800, a surrogate.
        return 0;
    }
    return length;
}

// to_chars gives the shortest text that reads back as the same double and ignores the locale, so
// the decimal separator is a point, as JSON requires.
std::string number(double value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string("null");
}

} // namespace

std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    // The header has no increment because the step varies: one byte for ASCII or a bad byte, the
    // whole length for a valid sequence.
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    out += '"';
    return out;
}

// Each member after the first brings its own leading comma, so a new one can be added before the
// closing brace without leaving a trailing comma.
std::string movieInfoJson(const Movie& movie) {
    std::string out = "{\n";
    out += "  \"signature\": ";
    out += movie.compression == Compression::Zlib ? "\"CWS\"" : "\"FWS\"";
    out += ",\n  \"compressed\": ";
    out += movie.compression == Compression::Zlib ? "true" : "false";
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
        // Zero padding keeps six digits: 0xFF is written as "0000FF".
        std::snprintf(colour, sizeof colour, "\"%06X\"", static_cast<unsigned>(movie.background->toRrggbb()));
        out += colour;
    } else {
        out += "null";
    }
    out += ",\n  \"labels\": [";
    for (std::size_t i = 0; i < movie.labels.size(); ++i) {
        const FrameLabelInfo& label = movie.labels[i];
        out += i == 0 ? "\n    " : ",\n    ";
        out += "{\"frame\": " + std::to_string(label.frameIndex) + ", \"name\": " + jsonString(label.name);
        // The member appears only when true, so readers must take its absence as false.
        if (label.namedAnchor) {
            out += ", \"anchor\": true";
        }
        out += "}";
    }
    // An empty list closes on the same line as "[]".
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
        const std::string_view name = tagName(tag.code);
        // A code for which tagName gives an empty name is still listed, with null as its name.
        out += "{\"code\": " + std::to_string(tag.code) +
               ", \"name\": " + (name.empty() ? std::string("null") : jsonString(name)) +
               ", \"offset\": " + std::to_string(tag.headerOffset) +
               ", \"length\": " + std::to_string(tag.payloadLength) + "}";
    }
    out += movie.tags.empty() ? "]" : "\n  ]";
    out += "\n}\n";
    return out;
}

} // namespace vz::swf
