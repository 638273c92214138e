// Malformed, truncated, corrupted and oversized movies: each gives a clear error, never a crash,
// hang or a movie that claims more than the bytes hold.
#include "swf/swf_reader.h"
#include "swf/swf_writer.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vz::swf {
namespace {

// A small movie with every tag kind the reader interprets, in any of the three signatures.
std::vector<uint8_t> sampleMovie(Compression compression) {
    MovieHeader header;
    header.version = 10;
    header.compression = compression;
    const std::vector<uint8_t> script(100, 's'); // long enough for a long tag header
    const std::vector<Tag> list = {tags::fileAttributes(),
                                   tags::setBackgroundColor(Rgb{1, 2, 3}),
                                   tags::defineBinaryData(1, script),
                                   *tags::frameLabel("start"),
                                   tags::showFrame(),
                                   *tags::frameLabel("second", true),
                                   tags::showFrame()};
    return *writeMovie(header, list).bytes;
}

void setU32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Every index the reader hands out must lie inside the data it returns.
void expectConsistent(const Movie& movie) {
    for (const TagInfo& tag : movie.tags) {
        ASSERT_LE(tag.payloadOffset + tag.payloadLength, movie.data.size());
    }
    for (const BinaryDataInfo& blob : movie.binaryData) {
        ASSERT_LE(blob.payloadOffset + blob.payloadLength, movie.data.size());
    }
}

constexpr Compression kAllCompressions[] = {Compression::None, Compression::Zlib, Compression::Lzma};

// Catches a reader that accepts, or reads past the end of, a file cut short anywhere: every
// proper prefix of an FWS, a CWS and a ZWS movie is refused.
TEST(SwfTruncation, EveryPrefixIsRefused) {
    for (const Compression compression : kAllCompressions) {
        const std::vector<uint8_t> full = sampleMovie(compression);
        ASSERT_TRUE(readMovie(full));
        for (std::size_t n = 0; n < full.size(); ++n) {
            const std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const ReadResult read = readMovie(prefix);
            EXPECT_FALSE(read) << "prefix of " << n << " bytes accepted";
            EXPECT_NE(read.error.code, ReadErrorCode::None);
            EXPECT_FALSE(read.error.message.empty());
        }
    }
}

// Catches tag-length checks that rely only on the header's file length: the movie is cut at every
// offset and the header is patched to agree, so the tag walk itself must notice.
TEST(SwfTruncation, EveryPrefixWithMatchingHeaderLengthIsRefused) {
    const std::vector<uint8_t> full = sampleMovie(Compression::None);
    for (std::size_t n = kFileHeaderSize; n < full.size(); ++n) {
        std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        setU32(prefix, 4, static_cast<uint32_t>(n));
        const ReadResult read = readMovie(prefix);
        EXPECT_FALSE(read) << "cut at " << n;
    }
}

// Catches a reader that crashes or returns inconsistent indices on corrupted bytes: every byte is
// replaced by a few values; the result may be either, but an accepted movie must be consistent.
TEST(SwfCorruption, EveryByteCorruptedNeverCrashes) {
    for (const Compression compression : kAllCompressions) {
        const std::vector<uint8_t> full = sampleMovie(compression);
        for (std::size_t i = 0; i < full.size(); ++i) {
            for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xff}, static_cast<uint8_t>(full[i] ^ 0x3f)}) {
                std::vector<uint8_t> corrupt = full;
                corrupt[i] = value;
                const ReadResult read = readMovie(corrupt);
                if (read) {
                    expectConsistent(*read.movie);
                } else {
                    EXPECT_FALSE(read.error.message.empty());
                }
            }
        }
    }
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::size_t total = 0;
    for (const auto& part : parts) {
        total += part.size();
    }
    std::vector<uint8_t> out(total);
    std::size_t at = 0;
    for (const auto& part : parts) {
        std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        at += part.size();
    }
    return out;
}

// An FWS file with the given body after the header, its length field set to match.
std::vector<uint8_t> fws(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> file = concat({{'F', 'W', 'S', 10, 0, 0, 0, 0}, body});
    setU32(file, 4, static_cast<uint32_t>(file.size()));
    return file;
}

// Empty RECT (5-bit width 0), 24 fps, 1 frame.
const std::vector<uint8_t> kMinimalHeader = {0x00, 0x00, 0x18, 0x01, 0x00};
const std::vector<uint8_t> kEnd = {0x00, 0x00};

std::vector<uint8_t> cwsOf(std::vector<uint8_t> fwsFile, std::size_t cutCompressed = 0) {
    uLongf capacity = compressBound(static_cast<uLong>(fwsFile.size()));
    std::vector<uint8_t> z(capacity);
    compress(z.data(), &capacity, fwsFile.data() + 8, static_cast<uLong>(fwsFile.size() - 8));
    z.resize(capacity - cutCompressed);
    fwsFile.resize(8);
    fwsFile[0] = 'C';
    return concat({fwsFile, z});
}

struct MalformedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    ReadErrorCode expected;
};

// Catches each malformation being accepted or reported as the wrong kind of problem.
TEST(SwfMalformed, TableOfBadFiles) {
    std::vector<uint8_t> declaresTooMuch = fws(concat({kMinimalHeader, kEnd}));
    setU32(declaresTooMuch, 4, 1000);
    std::vector<uint8_t> declaresTooLittle = fws(concat({kMinimalHeader, kEnd}));
    setU32(declaresTooLittle, 4, 9);
    std::vector<uint8_t> cwsHuge = cwsOf(fws(concat({kMinimalHeader, kEnd})));
    setU32(cwsHuge, 4, 0xffffffffu);
    std::vector<uint8_t> cwsShortBody = cwsOf(fws(concat({kMinimalHeader, kEnd})));
    setU32(cwsShortBody, 4, 4000); // stream holds far fewer bytes than declared
    std::vector<uint8_t> cwsLongBody = cwsOf(fws(concat({kMinimalHeader, {0x40, 0x00, 0x40, 0x00}, kEnd})));
    setU32(cwsLongBody, 4, 17); // stream holds more than declared
    std::vector<uint8_t> cwsGarbage = {'C',  'W',  'S',  10,   100,  0,    0,   0,
                                       0x78, 0x9c, 0xff, 0xff, 0xff, 0xff, 0xff};
    // The first properties byte packs lc, lp and pb as (pb * 5 + lp) * 9 + lc: 225 and above name
    // no model.
    std::vector<uint8_t> zwsBadProperties =
        *compressMovie(sampleMovie(Compression::None), Compression::Lzma).bytes;
    zwsBadProperties[12] = 225;
    // LZMA data must begin with a zero byte.
    std::vector<uint8_t> zwsGarbage = *compressMovie(sampleMovie(Compression::None), Compression::Lzma).bytes;
    zwsGarbage[kZwsHeaderSize] = 0xff;

    const std::vector<MalformedCase> cases = {
        {"empty", {}, ReadErrorCode::NotSwf},
        {"two_bytes", {'F', 'W'}, ReadErrorCode::Truncated},
        {"wrong_signature", fws(concat({kMinimalHeader, kEnd})), ReadErrorCode::None}, // patched below
        {"zws_without_lzma_data",
         {'Z', 'W', 'S', 13, 100, 0, 0, 0, 0, 0, 0, 0, 0x5d, 0, 0, 1, 0},
         ReadErrorCode::Truncated},
        {"zws_header_cut",
         {'Z', 'W', 'S', 13, 100, 0, 0, 0, 0, 0, 0, 0, 0x5d, 0, 0, 1},
         ReadErrorCode::Truncated},
        {"zws_impossible_properties", zwsBadProperties, ReadErrorCode::BadCompressedData},
        {"zws_corrupt_data", zwsGarbage, ReadErrorCode::BadCompressedData},
        {"header_only", {'F', 'W', 'S', 10, 8, 0, 0}, ReadErrorCode::Truncated},
        {"declares_more_than_present", declaresTooMuch, ReadErrorCode::Truncated},
        {"declares_less_than_a_movie", declaresTooLittle, ReadErrorCode::BadLength},
        {"rect_runs_off_the_end", fws({0xf8, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), ReadErrorCode::Truncated},
        {"no_rate_and_count", fws({0x40, 0, 0, 0, 0, 0x18, 0x01}), ReadErrorCode::Truncated},
        {"no_end_tag", fws(concat({kMinimalHeader, {0x40, 0x00}})), ReadErrorCode::MissingEndTag},
        {"half_tag_header", fws(concat({kMinimalHeader, {0x40, 0x00, 0x40}})), ReadErrorCode::Truncated},
        {"long_header_cut", fws(concat({kMinimalHeader, {0x3f, 0x03, 0x05, 0x00}})),
         ReadErrorCode::Truncated},
        {"long_length_huge", fws(concat({kMinimalHeader, {0x3f, 0x03, 0xff, 0xff, 0xff, 0xff}, kEnd})),
         ReadErrorCode::Truncated},
        {"short_length_past_end", fws(concat({kMinimalHeader, {0x05, 0x03, 1, 2}})),
         ReadErrorCode::Truncated},
        {"background_too_short", fws(concat({kMinimalHeader, {0x42, 0x02, 1, 2}, kEnd})),
         ReadErrorCode::BadTag},
        {"label_unterminated", fws(concat({kMinimalHeader, {0xc3, 0x0a, 'a', 'b', 'c'}, kEnd})),
         ReadErrorCode::BadTag},
        {"binary_data_too_short", fws(concat({kMinimalHeader, {0xc5, 0x15, 1, 0, 0, 0, 0}, kEnd})),
         ReadErrorCode::BadTag},
        {"cws_declares_4gib", cwsHuge, ReadErrorCode::TooLarge},
        {"cws_body_shorter_than_declared", cwsShortBody, ReadErrorCode::Truncated},
        {"cws_body_longer_than_declared", cwsLongBody, ReadErrorCode::BadLength},
        {"cws_corrupt_stream", cwsGarbage, ReadErrorCode::BadCompressedData},
        {"cws_stream_cut_before_checksum", cwsOf(fws(concat({kMinimalHeader, kEnd})), 2),
         ReadErrorCode::Truncated},
    };
    for (MalformedCase c : cases) {
        if (std::string(c.name) == "wrong_signature") {
            c.bytes[0] = 'G';
            c.expected = ReadErrorCode::NotSwf;
        }
        const ReadResult read = readMovie(c.bytes);
        EXPECT_FALSE(read) << c.name;
        EXPECT_EQ(read.error.code, c.expected)
            << c.name << ": got " << errorCodeName(read.error.code) << " (" << read.error.message << ")";
        EXPECT_FALSE(read.error.message.empty()) << c.name;
        EXPECT_EQ(read.error.message.find('\n'), std::string::npos) << c.name;
    }
}

// Catches the smallest legal movies being refused (an empty RECT, only an End tag), and data
// after the declared length being parsed as tags.
TEST(SwfMalformed, MinimalAndPaddedMoviesAreRead) {
    const std::vector<uint8_t> minimal = fws(concat({kMinimalHeader, kEnd}));
    const ReadResult read = readMovie(minimal);
    ASSERT_TRUE(read) << read.error.message;
    EXPECT_EQ(read.movie->stage, Rect{});
    EXPECT_EQ(read.movie->frameRate(), 24);
    EXPECT_EQ(read.movie->tags.size(), 1u);

    std::vector<uint8_t> padded = minimal;
    padded.insert(padded.end(), {0xff, 0xff, 0xff});
    const ReadResult paddedRead = readMovie(padded);
    ASSERT_TRUE(paddedRead);
    EXPECT_EQ(paddedRead.movie->data.size(), minimal.size());

    const ReadResult cws = readMovie(cwsOf(minimal));
    ASSERT_TRUE(cws) << cws.error.message;
    EXPECT_EQ(cws.movie->compression, Compression::Zlib);
}

// Catches the first-background rule and the label anchor flag being misread from hand-made tags.
TEST(SwfMalformed, HandMadeTagsAreInterpreted) {
    const std::vector<uint8_t> movie =
        fws(concat({kMinimalHeader,
                    {0x43, 0x02, 10, 20, 30},            // SetBackgroundColor
                    {0x43, 0x02, 40, 50, 60},            // a second one, ignored
                    {0xc3, 0x0a, 'a', 0, 1, 0x40, 0x00}, // anchor label, ShowFrame
                    {0xc2, 0x0a, 'b', 0},                // label on frame 1
                    kEnd}));
    const ReadResult read = readMovie(movie);
    ASSERT_TRUE(read) << read.error.message;
    EXPECT_EQ(read.movie->background, (Rgb{10, 20, 30}));
    ASSERT_EQ(read.movie->labels.size(), 2u);
    EXPECT_TRUE(read.movie->labels[0].namedAnchor);
    EXPECT_EQ(read.movie->labels[0].frameIndex, 0u);
    EXPECT_FALSE(read.movie->labels[1].namedAnchor);
    EXPECT_EQ(read.movie->labels[1].frameIndex, 1u);
    EXPECT_EQ(read.movie->showFrameCount, 1u);
    EXPECT_EQ(read.movie->frameCount, 1u);
}

// Catches the size limits being ignored: a movie over maxMovieBytes or maxTags is refused
// before it costs memory, in both signatures.
TEST(SwfLimits, OptionsBoundTheMovie) {
    for (const Compression compression : kAllCompressions) {
        const std::vector<uint8_t> movie = sampleMovie(compression);
        ReadOptions small;
        small.maxMovieBytes = 64;
        EXPECT_EQ(readMovie(movie, small).error.code, ReadErrorCode::TooLarge);
        ReadOptions fewTags;
        fewTags.maxTags = 3;
        EXPECT_EQ(readMovie(movie, fewTags).error.code, ReadErrorCode::TooLarge);
        ReadOptions enough;
        enough.maxTags = 8; // the sample has exactly 8 tags with End
        EXPECT_TRUE(readMovie(movie, enough));
    }
}

// Catches a compression bomb being decoded without bound: 20 MiB of zeros in a few dozen KiB is
// refused by the limit without allocating the whole declared size, with zlib and with LZMA.
TEST(SwfLimits, CompressionBombIsRefusedByTheLimit) {
    for (const Compression compression : {Compression::Zlib, Compression::Lzma}) {
        MovieHeader header;
        header.compression = compression;
        const std::vector<Tag> list = {tags::defineBinaryData(1, std::vector<uint8_t>(20u * 1024 * 1024, 0))};
        const std::vector<uint8_t> bomb = *writeMovie(header, list).bytes;
        ASSERT_LT(bomb.size(), 100u * 1024);
        ReadOptions options;
        options.maxMovieBytes = 1024 * 1024;
        EXPECT_EQ(readMovie(bomb, options).error.code, ReadErrorCode::TooLarge);
        EXPECT_TRUE(readMovie(bomb)); // within the default limit it is a valid movie
    }
}

// Catches a decoder that sizes its output by the header instead of by what the data holds: a ZWS
// file of a few dozen bytes that declares the largest allowed movie is refused as truncated, the
// tolerant reading keeping the little it decodes.
TEST(SwfLimits, SmallLzmaFileClaimingTheLimitCostsWhatItHolds) {
    std::vector<uint8_t> movie = *compressMovie(sampleMovie(Compression::None), Compression::Lzma).bytes;
    setU32(movie, 4, static_cast<uint32_t>(ReadOptions{}.maxMovieBytes));
    const ReadResult strict = readMovie(movie);
    EXPECT_EQ(strict.error.code, ReadErrorCode::Truncated) << strict.error.message;
    ReadOptions tolerant;
    tolerant.mode = ReadMode::Tolerant;
    const ReadResult read = readMovie(movie, tolerant);
    ASSERT_TRUE(read) << read.error.message;
    EXPECT_EQ(read.movie->data.size(), sampleMovie(Compression::None).size());
    EXPECT_LT(read.movie->data.capacity(), 1024u * 1024u);
}

// Catches the reader that takes its buffer copying an uncompressed movie instead of keeping the
// buffer, or reading anything differently from the reader of a view: both read every case alike,
// errors included.
TEST(SwfOwnedBuffer, TakingTheBufferReadsLikeAView) {
    std::vector<uint8_t> padded = sampleMovie(Compression::None);
    padded.insert(padded.end(), {0xff, 0xff, 0xff});
    std::vector<uint8_t> truncated = sampleMovie(Compression::None);
    truncated.resize(truncated.size() - 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool keepsTheBuffer;
    };
    const Case cases[] = {
        {"uncompressed", sampleMovie(Compression::None), true},
        {"uncompressed with bytes after its length", padded, true},
        {"compressed", sampleMovie(Compression::Zlib), false},
        {"LZMA-compressed", sampleMovie(Compression::Lzma), false},
        {"truncated", truncated, false},
        {"not a movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult viewed = readMovie(std::span<const uint8_t>(c.bytes));
        std::vector<uint8_t> given = c.bytes;
        const uint8_t* const buffer = given.data();
        const ReadResult taken = readMovie(std::move(given));
        ASSERT_EQ(taken.error.code, viewed.error.code);
        EXPECT_EQ(taken.error.offset, viewed.error.offset);
        ASSERT_EQ(static_cast<bool>(taken), static_cast<bool>(viewed));
        if (!viewed) {
            continue;
        }
        EXPECT_EQ(taken.movie->data, viewed.movie->data);
        EXPECT_EQ(taken.movie->data.data() == buffer, c.keepsTheBuffer);
        EXPECT_EQ(taken.movie->tags.size(), viewed.movie->tags.size());
        EXPECT_EQ(taken.movie->labels.size(), viewed.movie->labels.size());
        ASSERT_TRUE(taken.movie->findBinaryData(1));
        EXPECT_EQ(taken.movie->findBinaryData(1)->size(), 100u);
        expectConsistent(*taken.movie);
    }
}

// Catches readMovieFile reporting a missing file as something else, or failing on a real one.
TEST(SwfFiles, ReadMovieFile) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("vz_swf_read_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "movie.swf";
    {
        const std::vector<uint8_t> movie = sampleMovie(Compression::Zlib);
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(movie.data(), 1, movie.size(), f), movie.size());
        std::fclose(f);
    }
    const ReadResult read = readMovieFile(path);
    ASSERT_TRUE(read) << read.error.message;
    EXPECT_EQ(read.movie->labels.size(), 2u);
    EXPECT_EQ(readMovieFile(dir / "missing.swf").error.code, ReadErrorCode::FileError);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vz::swf
