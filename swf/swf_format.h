// Shared vocabulary of the SWF reader and writer: tag codes, the stage rectangle, colours.
// Portable: no Windows header, so the reader and writer build and are tested natively too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vz::swf {

// Tag codes this library reads or writes by name; any other code passes through as a raw tag.
enum class TagCode : uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    SetBackgroundColor = 9,
    DoAction = 12,
    PlaceObject2 = 26,
    FrameLabel = 43,
    ScriptLimits = 65,
    FileAttributes = 69,
    DefineBinaryData = 87,
};

// Tag codes occupy the upper ten bits of a tag header.
inline constexpr uint16_t kMaxTagCode = 1023;

// Fixed part of every SWF file: signature (3), version (1), file length (4).
inline constexpr std::size_t kFileHeaderSize = 8;

// One pixel is twenty twips.
inline constexpr int32_t kTwipsPerPixel = 20;

enum class Compression {
    None, // "FWS"
    Zlib, // "CWS": everything after the 8-byte header is one zlib stream
    Lzma, // "ZWS": a compressed length and the LZMA properties follow the 8-byte header, then the
          // LZMA data (no size field, no end marker needed: the header gives the length)
};

// A ZWS file's fixed part: the 8-byte header, the 32-bit compressed length (of the LZMA data after
// the properties) and the five bytes of LZMA properties.
inline constexpr std::size_t kLzmaPropertiesSize = 5;
inline constexpr std::size_t kZwsHeaderSize = kFileHeaderSize + 4 + kLzmaPropertiesSize;

// A rectangle in twips, as stored in the file (RECT record).
struct Rect {
    int32_t xMin = 0;
    int32_t xMax = 0;
    int32_t yMin = 0;
    int32_t yMax = 0;

    double widthPixels() const { return (static_cast<double>(xMax) - xMin) / kTwipsPerPixel; }
    double heightPixels() const { return (static_cast<double>(yMax) - yMin) / kTwipsPerPixel; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    // 0x00RRGGBB, the form the player control's BackgroundColor property uses.
    uint32_t toRrggbb() const { return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue; }
    static Rgb fromRrggbb(uint32_t value) {
        return Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                   static_cast<uint8_t>(value)};
    }
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Frame rate as stored: 8.8 fixed point (low byte is the fraction).
inline double frameRateFromFixed(uint16_t fixed88) {
    return fixed88 / 256.0;
}

// The readable name of a tag code ("DefineBinaryData"), or an empty view for codes not known here.
std::string_view tagName(uint16_t code);

} // namespace vz::swf
