// Small SWF movies for tests, written by the SWF library's own writer: a stage, a background, frames
// with optional labels, a script for the stand-in player (DefineBinaryData character 1, see
// docs/player-script.md) and bulk data standing in for a movie's media; FWS, CWS or ZWS, with or
// without its End tag. Portable.
#pragma once

#include "swf/swf_writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vz::test {

struct MovieRecipe {
    std::uint8_t version = 10;
    std::uint32_t width = 200; // pixels
    std::uint32_t height = 150;
    std::uint32_t background = 0x336699; // 0xRRGGBB
    double fps = 30;
    int frames = 1;
    std::vector<std::pair<int, std::string>> labels; // frame index (from 0) -> label
    std::string script;                              // empty: no script
    std::vector<std::uint8_t> media; // DefineBinaryData character 2 (empty: none): what makes a movie large
    bool compressed = false;         // CWS instead of FWS
    bool lzma = false;               // ZWS instead of FWS (wins over `compressed`)
    bool endTag = true;              // false: the tag list ends without its End tag
};

// Writes `length` into the header's file length field (bytes 4 to 7).
inline void setDeclaredLength(std::vector<std::uint8_t>& movie, std::uint32_t length) {
    for (int i = 0; i < 4 && 4 + i < static_cast<int>(movie.size()); ++i) {
        movie[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    }
}

// The movie's bytes; empty only when the recipe cannot be written (a label with a zero byte, a
// stage too large for the format).
inline std::vector<std::uint8_t> makeMovie(const MovieRecipe& recipe) {
    swf::MovieHeader header;
    header.version = recipe.version;
    header.compression = swf::Compression::None;
    header.stage = swf::stageFromPixels(recipe.width, recipe.height);
    header.frameRateFixed88 = swf::frameRateToFixed(recipe.fps).value_or(30 * 256);
    std::vector<swf::Tag> tags;
    tags.push_back(swf::tags::setBackgroundColor(swf::Rgb::fromRrggbb(recipe.background)));
    if (!recipe.script.empty()) {
        const std::vector<std::uint8_t> text(recipe.script.begin(), recipe.script.end());
        tags.push_back(swf::tags::defineBinaryData(1, text));
    }
    if (!recipe.media.empty()) {
        tags.push_back(swf::tags::defineBinaryData(2, recipe.media));
    }
    for (int frame = 0; frame < recipe.frames; ++frame) {
        for (const auto& [at, label] : recipe.labels) {
            if (at == frame) {
                const auto tag = swf::tags::frameLabel(label);
                if (!tag) {
                    return {};
                }
                tags.push_back(*tag);
            }
        }
        tags.push_back(swf::tags::showFrame());
    }
    swf::WriteResult written = swf::writeMovie(header, tags);
    if (!written) {
        return {};
    }
    std::vector<std::uint8_t> movie = std::move(*written.bytes);
    if (!recipe.endTag) {
        movie.resize(movie.size() - 2); // the writer ends every movie with a 2-byte End tag
        setDeclaredLength(movie, static_cast<std::uint32_t>(movie.size()));
    }
    const swf::Compression compression = recipe.lzma         ? swf::Compression::Lzma
                                         : recipe.compressed ? swf::Compression::Zlib
                                                             : swf::Compression::None;
    if (compression == swf::Compression::None) {
        return movie;
    }
    return swf::compressMovie(movie, compression).bytes.value_or(std::vector<std::uint8_t>());
}

} // namespace vz::test
