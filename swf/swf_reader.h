// Reads a SWF movie from memory: header (FWS, zlib-compressed CWS or LZMA-compressed ZWS), stage,
// frame rate and count, the tag list, background colour, frame labels and DefineBinaryData payloads.
//
// Every length in the file is checked against the bytes that are really there; a malformed,
// truncated or oversized file gives a ReadError, never a crash, hang or unbounded allocation.
// No exception leaves these functions (an allocation failure is reported as OutOfMemory).
//
// Two modes: the strict one refuses anything the format does not allow; the tolerant one reads a
// movie the way a player plays it, taking what is there (see ReadMode).
#pragma once

#include "swf/swf_format.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vz::swf {

enum class ReadErrorCode {
    None,
    NotSwf,            // signature is not FWS/CWS/ZWS (or the file is shorter than the signature)
    Truncated,         // the data ends before what the header or a tag says is there
    BadLength,         // the header's file length is impossible or disagrees with the data
    TooLarge,          // the movie exceeds ReadOptions::maxMovieBytes
    BadCompressedData, // the zlib stream of a CWS file or the LZMA data of a ZWS file is corrupt
    BadTag,            // a tag's payload is malformed (too short for its fixed fields, unterminated text)
    MissingEndTag,     // the tag list runs out without an End tag
    OutOfMemory,
    FileError, // readMovieFile could not open or read the file
};

struct ReadError {
    ReadErrorCode code = ReadErrorCode::None;
    std::size_t offset = 0; // position in the uncompressed movie where the problem was found
    std::string message;    // one line, for people
};

enum class ReadMode {
    Strict,
    // As a player plays a movie: the bytes that are there are the movie. A file (or a compressed
    // body) shorter than its header says, corrupt compressed data after the part that decodes, a
    // tag list without its End tag, a last tag (or tag header) that runs past the end, and tags
    // whose fixed fields are malformed are let pass and listed in Movie::warnings; what the header
    // declares still bounds what is read. A file without a complete header, stage rectangle, frame
    // rate and frame count is still refused, and so is anything over the limits below.
    Tolerant,
};

struct ReadOptions {
    ReadMode mode = ReadMode::Strict;
    // Upper bound on the uncompressed movie (header included). A CWS file declares its
    // uncompressed size up front; anything above this is refused before inflating.
    std::size_t maxMovieBytes = 256u * 1024u * 1024u;
    // Upper bound on the number of tags, which bounds the index built beside the movie.
    std::size_t maxTags = 2u * 1024u * 1024u;
};

// One tag as found in the file. Offsets index Movie::data (the uncompressed movie).
struct TagInfo {
    uint16_t code = 0;
    std::size_t headerOffset = 0;
    std::size_t payloadOffset = 0;
    std::size_t payloadLength = 0;
    bool longHeader = false;
};

struct FrameLabelInfo {
    std::string name;        // the label's bytes as stored (UTF-8 from version 6 on)
    uint32_t frameIndex = 0; // frame it labels, counted from 0 (the ShowFrame tags before it)
    bool namedAnchor = false;
};

struct BinaryDataInfo {
    uint16_t characterId = 0;
    std::size_t payloadOffset = 0; // the data after the tag's id and reserved fields
    std::size_t payloadLength = 0;
};

struct Movie {
    Compression compression = Compression::None;
    uint8_t version = 0;
    uint32_t declaredFileLength = 0; // header field: length of the uncompressed movie
    Rect stage;                      // in twips
    uint16_t frameRateFixed88 = 0;
    uint16_t frameCount = 0;       // header field
    uint32_t showFrameCount = 0;   // ShowFrame tags actually present
    std::optional<Rgb> background; // first SetBackgroundColor tag
    std::vector<FrameLabelInfo> labels;
    std::vector<BinaryDataInfo> binaryData;
    std::vector<TagInfo> tags; // in file order, End tag included (when the file has one)
    // What a tolerant read let pass, in the order met (always empty after a strict read). A tag
    // dropped for running past the end is not in `tags`; a malformed tag is, but adds no label,
    // colour or binary data.
    std::vector<ReadError> warnings;
    // The uncompressed movie, 8-byte header included (signature bytes as in the file).
    std::vector<uint8_t> data;

    double frameRate() const { return frameRateFromFixed(frameRateFixed88); }
    double widthPixels() const { return stage.widthPixels(); }
    double heightPixels() const { return stage.heightPixels(); }

    std::span<const uint8_t> payload(const TagInfo& tag) const {
        return std::span<const uint8_t>(data).subspan(tag.payloadOffset, tag.payloadLength);
    }
    std::span<const uint8_t> payload(const BinaryDataInfo& blob) const {
        return std::span<const uint8_t>(data).subspan(blob.payloadOffset, blob.payloadLength);
    }
    // Payload of the first DefineBinaryData tag with this character id.
    std::optional<std::span<const uint8_t>> findBinaryData(uint16_t characterId) const;
    // Frame index of the first label with exactly this name (labels compare case-sensitively here;
    // callers wanting the player's case-insensitive lookup compare themselves).
    std::optional<uint32_t> findLabel(std::string_view name) const;
};

struct ReadResult {
    std::optional<Movie> movie;
    ReadError error; // code None when `movie` is set

    explicit operator bool() const { return movie.has_value(); }
};

ReadResult readMovie(std::span<const uint8_t> bytes, const ReadOptions& options = {}) noexcept;
// The same, taking the buffer: an uncompressed movie keeps it as Movie::data (cut to the declared
// length) instead of a copy. The buffer is left empty or unspecified.
ReadResult readMovie(std::vector<uint8_t>&& bytes, const ReadOptions& options = {}) noexcept;

// Reads a whole file (refusing files larger than options.maxMovieBytes) and parses it.
ReadResult readMovieFile(const std::filesystem::path& path, const ReadOptions& options = {}) noexcept;

std::string_view errorCodeName(ReadErrorCode code);

} // namespace vz::swf
