/*
 * Turns the bytes of a SWF movie into a Movie or a ReadError. The public read functions lead
 * through readMovieGuarded, which turns exceptions into results, to readMovieImpl, which checks
 * the header and puts the uncompressed movie in Movie::data. parseBody then walks that buffer
 * once, recording tags and binary data as offsets into it, so these hold only while the buffer
 * keeps its contents. Strict and tolerant reads share this path: a tolerant one turns some
 * problems into warnings, but the size limits and an incomplete header or stage end both.
 */
#include "swf/swf_reader.h"

#include "swf/swf_bits.h"
#include "swf/swf_lzma.h"

#include "platform/unique_resource.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <new>

namespace vz::swf {
namespace {

// SWF integers are little-endian and can sit at odd addresses, so they are put together byte by
// byte: 0x34 0x12 gives 0x1234.
uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The casts come before the shifts because p[3] << 24 on a promoted int could reach the sign bit.
uint32_t readU32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

ReadResult failure(ReadErrorCode code, std::size_t offset, std::string message) {
    ReadResult result;
    result.error = ReadError{code, offset, std::move(message)};
    return result;
}

// A code for which tagName gives an empty name is shown by its number, as in "tag 1000".
std::string tagLabel(uint16_t code) {
    const std::string_view name = tagName(code);
    std::string text = name.empty() ? "tag " + std::to_string(code) : std::string(name);
    return text;
}

// Inflates the body of a CWS file into `data` (which already holds the 8 header bytes) until it
// holds `declared` bytes. The buffer grows as output arrives, so a small file claiming a huge size
// costs only what it really inflates to. On every outcome `data` ends holding exactly the bytes
// produced. Strictly, the stream must end there; otherwise what follows is not read.
std::optional<ReadError> inflateBody(std::span<const uint8_t> compressed, std::size_t declared,
                                     std::vector<uint8_t>& data, bool strict) {
    // The whole body is handed to zlib at once and zlib counts input in a uInt, so the cast below
    // would cut a longer one.
    if (compressed.size() > UINT_MAX) {
        return ReadError{ReadErrorCode::TooLarge, 0, "compressed body is too large"};
    }
    // Zero-initialising leaves avail_out at 0, which sends the first pass of the loop to the
    // growth step before inflate is called.
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(compressed.data()); // zlib's API is not const-correct
    stream.avail_in = static_cast<uInt>(compressed.size());
    if (inflateInit(&stream) != Z_OK) {
        return ReadError{ReadErrorCode::OutOfMemory, kFileHeaderSize, "cannot start the zlib decoder"};
    }
    ScopeExit end([&stream] { inflateEnd(&stream); });

    // Counts the valid bytes in data, header included; what lies beyond is room for inflate.
    // Because data begins with the 8 header bytes, this is also the offset in the uncompressed
    // movie that errors report.
    std::size_t produced = data.size();
    const auto stop = [&](ReadErrorCode code, std::string message) {
        data.resize(produced);
        return ReadError{code, produced, std::move(message)};
    };
    // In a strict read, once data is full, inflate is given this single spare byte. A stream that
    // ends there leaves it unwritten, and zlib gets to check the trailing Adler-32; a byte written
    // to it proves surplus output.
    uint8_t probe = 0;
    bool probing = false;
    for (;;) {
        if (!probing && stream.avail_out == 0) {
            produced = data.size() - stream.avail_out;
            if (data.size() < declared) {
                // Sizes double from at least 64 KiB up to declared: a 200000-byte movie goes
                // through 8, 65536, 131072 and 200000. The resize can move the buffer, so next_out
                // is set again from the new address.
                const std::size_t grown =
                    std::min(declared, std::max<std::size_t>(data.size() * 2, 64 * 1024));
                data.resize(grown);
                stream.next_out = data.data() + produced;
                stream.avail_out = static_cast<uInt>(grown - produced);
            } else if (!strict) {
                return std::nullopt; // everything the header announced is here
            } else {
                // Everything the header announced is here: the stream must end without more output.
                stream.next_out = &probe;
                stream.avail_out = 1;
                probing = true;
            }
        }
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (probing) {
            if (stream.avail_out == 0) {
                return stop(ReadErrorCode::BadLength, "compressed data holds more than the " +
                                                          std::to_string(declared) +
                                                          " bytes the header declares");
            }
        } else {
            produced = data.size() - stream.avail_out;
        }
        if (status == Z_STREAM_END) {
            break;
        }
        // Z_OK covers a full output buffer, which the top of the loop enlarges, and used-up input,
        // which the next call reports as Z_BUF_ERROR.
        if (status == Z_OK) {
            continue;
        }
        if (status == Z_BUF_ERROR) {
            // No progress with room to write: the input ran out before the stream ended.
            return stop(ReadErrorCode::Truncated, "compressed data ends early");
        }
        if (status == Z_MEM_ERROR) {
            return stop(ReadErrorCode::OutOfMemory, "out of memory while inflating");
        }
        // Damaged data and streams that ask for a preset dictionary end here; zlib can leave msg
        // null, hence the fallback text.
        return stop(ReadErrorCode::BadCompressedData,
                    std::string("corrupt compressed data: ") + (stream.msg ? stream.msg : "zlib error"));
    }
    // Only a stream that reached its own end gets here. Ending below declared is an error in both
    // modes; readMovieImpl decides whether the bytes produced are kept.
    data.resize(produced);
    if (produced < declared) {
        return ReadError{ReadErrorCode::Truncated, produced,
                         "compressed data holds " + std::to_string(produced) +
                             " bytes, the header declares " + std::to_string(declared)};
    }
    return std::nullopt;
}

// Decodes the LZMA data of a ZWS file (everything after its 17-byte header) into `data`, which
// holds the 8 header bytes, until it holds `declared` bytes; `data` then holds what came out.
std::optional<ReadError> decodeLzmaBody(std::span<const uint8_t> file, std::size_t declared,
                                        std::vector<uint8_t>& data) {
    // The properties are the last five bytes of the header, at file offsets 12 to 16. The decoder
    // is asked for declared minus the 8 bytes already in data; the minimum length enforced by
    // readMovieImpl keeps that difference above zero.
    const std::span<const uint8_t, kLzmaPropertiesSize> properties(
        file.data() + kZwsHeaderSize - kLzmaPropertiesSize, kLzmaPropertiesSize);
    switch (detail::lzmaDecode(properties, file.subspan(kZwsHeaderSize), declared - data.size(), data)) {
    case detail::LzmaOutcome::Complete:
        return std::nullopt;
    case detail::LzmaOutcome::InputEnded:
        return ReadError{ReadErrorCode::Truncated, data.size(),
                         "compressed data holds " + std::to_string(data.size()) +
                             " bytes, the header declares " + std::to_string(declared)};
    case detail::LzmaOutcome::Corrupt:
        return ReadError{ReadErrorCode::BadCompressedData, data.size(), "corrupt LZMA data"};
    // Nothing has been decoded at this point, so the offset is that of the property bytes in the
    // file, 17 - 5 = 12, not a position in the uncompressed movie.
    case detail::LzmaOutcome::BadProperties:
        return ReadError{ReadErrorCode::BadCompressedData, kZwsHeaderSize - kLzmaPropertiesSize,
                         "the LZMA properties name no valid model"};
    case detail::LzmaOutcome::OutOfMemory:
        break;
    }
    return ReadError{ReadErrorCode::OutOfMemory, data.size(), "out of memory while decoding"};
}

// What a tolerant read lets pass is noted; a strict one fails with it.
bool tolerate(Movie& movie, const ReadOptions& options, ReadError problem) {
    // Nothing is recorded on a false return, so the caller must report the problem as its own
    // failure.
    if (options.mode != ReadMode::Tolerant) {
        return false;
    }
    movie.warnings.push_back(std::move(problem));
    return true;
}

// Expects movie.data to be filled, completes the other fields from it and moves the movie into the
// result. A failure before the tag list is final in both modes.
ReadResult parseBody(Movie movie, const ReadOptions& options) {
    const std::vector<uint8_t>& data = movie.data;
    const std::size_t size = data.size();

    // Stage RECT: a 5-bit width, then four signed fields of that width, padded to a byte.
    detail::BitReader bits(std::span<const uint8_t>(data).subspan(kFileHeaderSize));
    // With nbits 15 the rectangle takes 5 + 4 * 15 = 65 bits, 9 bytes once padded, so the frame
    // rate starts at offset 17.
    const unsigned nbits = bits.readUnsigned(5);
    movie.stage.xMin = bits.readSigned(nbits);
    movie.stage.xMax = bits.readSigned(nbits);
    movie.stage.yMin = bits.readSigned(nbits);
    movie.stage.yMax = bits.readSigned(nbits);
    if (bits.failed()) {
        return failure(ReadErrorCode::Truncated, kFileHeaderSize, "movie ends inside the stage rectangle");
    }
    // The reads above succeeded, so pos is at most size and size - pos cannot wrap. The tag loop
    // keeps the same rule before each subtraction.
    std::size_t pos = kFileHeaderSize + bits.bytePosition();
    if (size - pos < 4) {
        return failure(ReadErrorCode::Truncated, pos, "movie ends inside the frame rate and frame count");
    }
    movie.frameRateFixed88 = readU16(&data[pos]);
    movie.frameCount = readU16(&data[pos + 2]);
    pos += 4;

    uint32_t frame = 0;
    // Moves movie out, so it has to be the last step: neither movie nor the data reference may be
    // used afterwards.
    const auto done = [&movie, &frame] {
        movie.showFrameCount = frame;
        return ReadResult{std::move(movie), ReadError{}};
    };
    // The tag list ends early: a tolerant read keeps the tags before `problem`.
    const auto endsEarly = [&](ReadErrorCode code, std::size_t at, std::string message) {
        // tolerate is given a copy, which leaves problem whole for the strict result.
        ReadError problem{code, at, std::move(message)};
        if (!tolerate(movie, options, problem)) {
            ReadResult result;
            result.error = std::move(problem);
            return result;
        }
        return done();
    };
    // Each pass that continues moves pos on by at least the two header bytes, so the loop ends on
    // any input.
    for (;;) {
        if (pos == size) {
            return endsEarly(ReadErrorCode::MissingEndTag, pos, "tag list ends without an End tag");
        }
        if (size - pos < 2) {
            return endsEarly(ReadErrorCode::Truncated, pos, "movie ends inside a tag header");
        }
        // The tag limit stops tolerant reads too. It is tested before a tag is added, so a movie
        // with exactly maxTags tags, End included, is accepted.
        if (movie.tags.size() >= options.maxTags) {
            return failure(ReadErrorCode::TooLarge, pos,
                           "movie has more than " + std::to_string(options.maxTags) + " tags");
        }
        // The upper 10 bits hold the code and the lower 6 the length: 0x0243 is code 9 with 3
        // payload bytes. A length field of 0x3f means that the real length follows in 32 bits.
        const uint16_t header = readU16(&data[pos]);
        TagInfo tag;
        tag.code = static_cast<uint16_t>(header >> 6);
        tag.headerOffset = pos;
        std::size_t length = header & 0x3f;
        std::size_t payload = pos + 2;
        if (length == 0x3f) {
            if (size - payload < 4) {
                return endsEarly(ReadErrorCode::Truncated, pos, "movie ends inside a long tag header");
            }
            length = readU32(&data[payload]);
            payload += 4;
            tag.longHeader = true;
        }
        // Compared with what is left, not added to payload, so a huge length cannot overflow the
        // sum. The tag is not in the list yet, so a tolerant read drops it whole.
        if (length > size - payload) {
            return endsEarly(ReadErrorCode::Truncated, pos,
                             tagLabel(tag.code) + " at offset " + std::to_string(pos) + " declares " +
                                 std::to_string(length) + " bytes, only " + std::to_string(size - payload) +
                                 " remain");
        }
        tag.payloadOffset = payload;
        tag.payloadLength = length;
        movie.tags.push_back(tag);
        const uint8_t* body = data.data() + payload;
        // Advancing before the switch lets each break continue at the next tag. Tags nested in a
        // payload, such as those of a sprite, are stepped over, so their ShowFrame tags do not
        // count.
        pos = payload + length;

        const char* malformed = nullptr; // what is wrong with the tag's fixed fields
        switch (static_cast<TagCode>(tag.code)) {
        case TagCode::End:
            return done();
        case TagCode::ShowFrame:
            ++frame;
            break;
        case TagCode::SetBackgroundColor:
            // The first colour wins; later tags still have their length checked but do not replace
            // it.
            if (length < 3) {
                malformed = "SetBackgroundColor is shorter than 3 bytes";
            } else if (!movie.background) {
                movie.background = Rgb{body[0], body[1], body[2]};
            }
            break;
        case TagCode::FrameLabel: {
            // The search is bounded by the payload, so an empty payload or a missing terminator
            // gives null instead of running into the next tag.
            const auto* nul = static_cast<const uint8_t*>(std::memchr(body, 0, length));
            if (nul == nullptr) {
                malformed = "FrameLabel name is not terminated";
                break;
            }
            FrameLabelInfo label;
            label.name.assign(reinterpret_cast<const char*>(body), static_cast<std::size_t>(nul - body));
            // The counter has not yet passed the frame being built: after two ShowFrame tags a
            // label gets index 2, the third frame.
            label.frameIndex = frame;
            // Counts the bytes after the terminator. For "home", 0, 1 the length is 6 and nul -
            // body is 4, so rest is 1 and nul[1] is the anchor flag. With rest 0, nul[1] would lie
            // outside the payload.
            const std::size_t rest = length - (static_cast<std::size_t>(nul - body) + 1);
            label.namedAnchor = rest >= 1 && nul[1] == 1;
            movie.labels.push_back(std::move(label));
            break;
        }
        case TagCode::DefineBinaryData:
            // Character id (2 bytes) and a reserved 32-bit field precede the data.
            if (length < 6) {
                malformed = "DefineBinaryData is shorter than 6 bytes";
            } else {
                // A payload of exactly 6 bytes gives an entry with empty data. Repeated character
                // ids are all kept, in file order.
                movie.binaryData.push_back(BinaryDataInfo{readU16(body), payload + 6, length - 6});
            }
            break;
        default:
            break;
        }
        // Strictly a malformed tag fails the movie; tolerantly it adds nothing.
        if (malformed &&
            !tolerate(movie, options, ReadError{ReadErrorCode::BadTag, tag.headerOffset, malformed})) {
            return failure(ReadErrorCode::BadTag, tag.headerOffset, malformed);
        }
    }
}

// `owned`, when given, holds `bytes`: an uncompressed movie then keeps that buffer instead of a
// copy of it.
ReadResult readMovieImpl(std::span<const uint8_t> bytes, std::vector<uint8_t>* owned,
                         const ReadOptions& options) {
    if (bytes.size() < 3) {
        return failure(bytes.empty() ? ReadErrorCode::NotSwf : ReadErrorCode::Truncated, 0,
                       "file is shorter than a SWF signature");
    }
    Movie movie;
    if (bytes[0] == 'F' && bytes[1] == 'W' && bytes[2] == 'S') {
        movie.compression = Compression::None;
    } else if (bytes[0] == 'C' && bytes[1] == 'W' && bytes[2] == 'S') {
        movie.compression = Compression::Zlib;
    } else if (bytes[0] == 'Z' && bytes[1] == 'W' && bytes[2] == 'S') {
        movie.compression = Compression::Lzma;
    } else {
        return failure(ReadErrorCode::NotSwf, 0, "not a SWF file (signature is not FWS, CWS or ZWS)");
    }
    // The whole header must be present, which also covers the reads of bytes 3 to 7 below and the
    // LZMA properties.
    const std::size_t headerSize = movie.compression == Compression::Lzma ? kZwsHeaderSize : kFileHeaderSize;
    if (bytes.size() < headerSize) {
        return failure(ReadErrorCode::Truncated, bytes.size(),
                       "file ends inside the " + std::to_string(headerSize) + "-byte header");
    }
    movie.version = bytes[3];
    movie.declaredFileLength = readU32(&bytes[4]);
    // The checks below leave this between 15 (8 + 1 + 4 + 2) and the limit before any body buffer
    // is allocated, and both decoders use it as the cap on their output.
    const std::size_t declared = movie.declaredFileLength;
    // Smallest possible movie: header, a 1-byte empty RECT, rate and count, an End tag.
    if (declared < kFileHeaderSize + 1 + 4 + 2) {
        return failure(ReadErrorCode::BadLength, 4,
                       "header declares a file length of " + std::to_string(declared) + " bytes");
    }
    if (declared > options.maxMovieBytes) {
        return failure(ReadErrorCode::TooLarge, 4,
                       "movie declares " + std::to_string(declared) + " bytes, more than the limit of " +
                           std::to_string(options.maxMovieBytes));
    }

    std::optional<ReadError> bodyError;
    if (movie.compression == Compression::None) {
        // Bytes after the declared length are not part of the movie and are ignored.
        const std::size_t length = std::min(declared, bytes.size());
        if (length < declared) {
            bodyError = ReadError{ReadErrorCode::Truncated, bytes.size(),
                                  "file has " + std::to_string(bytes.size()) +
                                      " bytes, the header declares " + std::to_string(declared)};
        }
        if (bodyError && options.mode == ReadMode::Strict) {
            return failure(bodyError->code, bodyError->offset, std::move(bodyError->message));
        }
        // length is at most bytes.size(), so the resize only cuts trailing bytes. bytes is a view
        // of the buffer being moved and is not read again on this path.
        if (owned) {
            movie.data = std::move(*owned);
            movie.data.resize(length);
        } else {
            movie.data.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        }
    } else {
        // Keeping the first 8 bytes makes offsets in data match the uncompressed movie for all
        // three formats; the remaining 9 header bytes of a ZWS file are left out.
        movie.data.assign(bytes.begin(), bytes.begin() + kFileHeaderSize);
        bodyError = movie.compression == Compression::Zlib
                        ? inflateBody(bytes.subspan(kFileHeaderSize), declared, movie.data,
                                      options.mode == ReadMode::Strict)
                        : decodeLzmaBody(bytes, declared, movie.data);
        // Tolerantly, a compressed body that ends early or turns corrupt gives what came out before.
        const bool partial = bodyError && (bodyError->code == ReadErrorCode::Truncated ||
                                           bodyError->code == ReadErrorCode::BadCompressedData);
        if (bodyError && (options.mode == ReadMode::Strict || !partial)) {
            return failure(bodyError->code, bodyError->offset, std::move(bodyError->message));
        }
    }
    // A strict read with a body error has already returned. The error is copied because the
    // original may still be needed below, and added first so that it precedes warnings about tags.
    if (bodyError) {
        movie.warnings.push_back(*bodyError);
    }
    // For example, if corrupt data yields 12 bytes and the stage takes one, 3 bytes remain where
    // rate and count need 4. parseBody reports Truncated, and the caller gets BadCompressedData
    // instead.
    ReadResult result = parseBody(std::move(movie), options);
    // A body cut too short for its stage, rate and count fails for the reason it was cut.
    if (!result && bodyError && result.error.code == ReadErrorCode::Truncated) {
        result.error = std::move(*bodyError);
    }
    return result;
}

} // namespace

// Scans in file order, so the first of several blobs with the same id is found. The span points
// into data and lasts only as long as that buffer.
std::optional<std::span<const uint8_t>> Movie::findBinaryData(uint16_t characterId) const {
    for (const BinaryDataInfo& blob : binaryData) {
        if (blob.characterId == characterId) {
            return payload(blob);
        }
    }
    return std::nullopt;
}

// The optional keeps a label on frame 0 apart from a name that is not found. Of duplicate names,
// the first in the file wins.
std::optional<uint32_t> Movie::findLabel(std::string_view name) const {
    for (const FrameLabelInfo& label : labels) {
        if (label.name == name) {
            return label.frameIndex;
        }
    }
    return std::nullopt;
}

namespace {

// readMovieImpl with its failures to allocate as results.
ReadResult readMovieGuarded(std::span<const uint8_t> bytes, std::vector<uint8_t>* owned,
                            const ReadOptions& options) noexcept {
    // An exception leaving a noexcept function would end the program, so it is caught here and the
    // partly built movie is discarded.
    try {
        return readMovieImpl(bytes, owned, options);
    } catch (const std::bad_alloc&) {
        return failure(ReadErrorCode::OutOfMemory, 0, "out of memory while reading the movie");
    } catch (...) {
        return failure(ReadErrorCode::OutOfMemory, 0, "unexpected failure while reading the movie");
    }
}

} // namespace

ReadResult readMovie(std::span<const uint8_t> bytes, const ReadOptions& options) noexcept {
    // Without an owned buffer, the bytes of an uncompressed movie are copied into the result.
    return readMovieGuarded(bytes, nullptr, options);
}

ReadResult readMovie(std::vector<uint8_t>&& bytes, const ReadOptions& options) noexcept {
    // The same buffer is passed as a view and as an owner. Only the uncompressed path moves from
    // it; the decoders read through the view.
    return readMovieGuarded(bytes, &bytes, options);
}

ReadResult readMovieFile(const std::filesystem::path& path, const ReadOptions& options) noexcept {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return failure(ReadErrorCode::FileError, 0, "cannot open " + path.string());
        }
        in.seekg(0, std::ios::end);
        // tellg gives -1 when the seek failed or the position is unknown, which the next check
        // turns into a FileError.
        const std::streamoff length = in.tellg();
        if (length < 0) {
            return failure(ReadErrorCode::FileError, 0, "cannot read " + path.string());
        }
        // A compressed movie is not larger than its content plus zlib's small overhead.
        if (static_cast<uint64_t>(length) > options.maxMovieBytes + options.maxMovieBytes / 8 + 1024) {
            // With the default limit of 256 MiB this refuses files above 288 MiB plus 1 KiB. It
            // bounds the buffer below; the declared length is held to the exact limit later.
            return failure(ReadErrorCode::TooLarge, 0, path.string() + " is larger than the movie limit");
        }
        std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
        in.seekg(0, std::ios::beg);
        // An empty file skips the read and goes on to readMovie, which reports NotSwf. A read that
        // falls short of length is a FileError.
        if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), length)) {
            return failure(ReadErrorCode::FileError, 0, "cannot read " + path.string());
        }
        // The move selects the overload that takes the buffer, so an uncompressed file is not held
        // in memory twice.
        return readMovie(std::move(bytes), options);
    } catch (const std::bad_alloc&) {
        return failure(ReadErrorCode::OutOfMemory, 0, "out of memory while reading the file");
    } catch (...) {
        return failure(ReadErrorCode::FileError, 0, "cannot read the file");
    }
}

// The names are string literals, so the returned view stays valid. The switch has no default,
// which lets compilers warn when an enumerator is missing; a value outside the enum gives
// "Unknown".
std::string_view errorCodeName(ReadErrorCode code) {
    switch (code) {
    case ReadErrorCode::None:
        return "None";
    case ReadErrorCode::NotSwf:
        return "NotSwf";
    case ReadErrorCode::Truncated:
        return "Truncated";
    case ReadErrorCode::BadLength:
        return "BadLength";
    case ReadErrorCode::TooLarge:
        return "TooLarge";
    case ReadErrorCode::BadCompressedData:
        return "BadCompressedData";
    case ReadErrorCode::BadTag:
        return "BadTag";
    case ReadErrorCode::MissingEndTag:
        return "MissingEndTag";
    case ReadErrorCode::OutOfMemory:
        return "OutOfMemory";
    case ReadErrorCode::FileError:
        return "FileError";
    }
    return "Unknown";
}

} // namespace vz::swf
