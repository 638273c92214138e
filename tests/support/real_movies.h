// Movies made by real compilers, kept in tests/support/movies/ (its README says how each was
// made), and the damage real files show: no End tag, a last tag that runs past the end, a file
// shorter than its header says. Portable; under Wine the fixtures are read through drive Z:.
#pragma once

#include "swf/swf_reader.h"
#include "swf/swf_writer.h"
#include "tests/support/fake_swf.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vz::test {

// The fixture's bytes as stored (empty when it cannot be read).
inline std::vector<std::uint8_t> realMovieFile(const std::string& name) {
#ifdef _WIN32
    const std::filesystem::path path = std::filesystem::path("Z:" VZ_TEST_MOVIES_DIR) / name;
#else
    const std::filesystem::path path = std::filesystem::path(VZ_TEST_MOVIES_DIR) / name;
#endif
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The movie made by Haxe from movies/Main.hx (an AS3 movie, version 13, a 660 x 400 stage), as an
// uncompressed FWS file.
inline std::vector<std::uint8_t> haxeMovieUncompressed() {
    const swf::ReadResult read = swf::readMovie(realMovieFile("haxe_main.swf"));
    if (!read) {
        return {};
    }
    std::vector<std::uint8_t> fws = read.movie->data;
    fws[0] = 'F';
    return fws;
}

// The damages, applied to an uncompressed movie; compress afterwards (swf::compressMovie) for the
// compressed forms.
enum class Damage {
    None,
    NoEndTag,          // the End tag is gone, the header's length agrees
    LastTagPastEnd,    // cut inside its largest tag, the header's length agrees
    ShorterThanHeader, // cut inside its largest tag, the header still declares the whole file
};

inline std::vector<std::uint8_t> damaged(std::vector<std::uint8_t> fws, Damage damage) {
    const swf::ReadResult read = swf::readMovie(fws);
    if (!read || damage == Damage::None) {
        return read ? fws : std::vector<std::uint8_t>();
    }
    if (damage == Damage::NoEndTag) {
        fws.resize(read.movie->tags.back().headerOffset);
        setDeclaredLength(fws, static_cast<std::uint32_t>(fws.size()));
        return fws;
    }
    const swf::TagInfo* largest = &read.movie->tags.front();
    for (const swf::TagInfo& tag : read.movie->tags) {
        largest = tag.payloadLength > largest->payloadLength ? &tag : largest;
    }
    fws.resize(largest->payloadOffset + largest->payloadLength / 2);
    if (damage == Damage::LastTagPastEnd) {
        setDeclaredLength(fws, static_cast<std::uint32_t>(fws.size()));
    }
    return fws;
}

} // namespace vz::test
