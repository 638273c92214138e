// The tolerant reading of movies, as a player plays them: a movie made by a real compiler (Haxe)
// with the damage real files show, in every compression; what each mode accepts and refuses, and
// what the tolerant reading keeps.
#include "swf/swf_reader.h"
#include "swf/swf_writer.h"
#include "tests/support/fake_swf.h"
#include "tests/support/real_movies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vz::swf {
namespace {

using test::Damage;

ReadResult readTolerantly(const std::vector<uint8_t>& bytes) {
    ReadOptions options;
    options.mode = ReadMode::Tolerant;
    return readMovie(bytes, options);
}

std::vector<uint16_t> codesOf(const Movie& movie) {
    std::vector<uint16_t> codes;
    for (const TagInfo& tag : movie.tags) {
        codes.push_back(tag.code);
    }
    return codes;
}

std::vector<ReadErrorCode> warningCodes(const Movie& movie) {
    std::vector<ReadErrorCode> codes;
    for (const ReadError& warning : movie.warnings) {
        codes.push_back(warning.code);
    }
    return codes;
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& fws, Compression compression) {
    return compressMovie(fws, compression).bytes.value_or(std::vector<uint8_t>());
}

// Catches a real movie refused or misread because of the damage real files show: strictly each
// damaged form is refused with its own reason; tolerantly each plays with the tags that are
// whole, its stage, rate, frame count and background, and says what it let pass.
TEST(SwfTolerantRead, RealMovieWithRealWorldDamageInEveryCompression) {
    const std::vector<uint8_t> intact = test::haxeMovieUncompressed();
    ASSERT_FALSE(intact.empty()) << "the Haxe fixture cannot be read";
    const Movie reference = *readMovie(intact).movie;
    ASSERT_EQ(codesOf(reference), (std::vector<uint16_t>{69, 9, 86, 82, 76, 1, 0}));
    const std::vector<uint16_t> beforeCode = {69, 9, 86}; // the tags before the DoABC that gets cut
    const std::vector<uint16_t> withoutEnd = {69, 9, 86, 82, 76, 1};

    struct Case {
        const char* what;
        Damage damage;
        ReadErrorCode strictError;
        std::vector<uint16_t> tolerantTags;
        std::vector<ReadErrorCode> warnings;
    };
    const Case cases[] = {
        {"intact", Damage::None, ReadErrorCode::None, codesOf(reference), {}},
        {"no End tag",
         Damage::NoEndTag,
         ReadErrorCode::MissingEndTag,
         withoutEnd,
         {ReadErrorCode::MissingEndTag}},
        {"last tag past the end",
         Damage::LastTagPastEnd,
         ReadErrorCode::Truncated,
         beforeCode,
         {ReadErrorCode::Truncated}},
        {"shorter than its header says",
         Damage::ShorterThanHeader,
         ReadErrorCode::Truncated,
         beforeCode,
         {ReadErrorCode::Truncated, ReadErrorCode::Truncated}},
    };
    for (const Compression compression : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", compression " +
                         std::to_string(static_cast<int>(compression)));
            const std::vector<uint8_t> bytes = compressed(test::damaged(intact, c.damage), compression);
            ASSERT_FALSE(bytes.empty());
            const ReadResult strict = readMovie(bytes);
            EXPECT_EQ(strict.error.code, c.strictError) << strict.error.message;

            const ReadResult read = readTolerantly(bytes);
            ASSERT_TRUE(read) << read.error.message;
            const Movie& movie = *read.movie;
            EXPECT_EQ(movie.compression, compression);
            EXPECT_EQ(codesOf(movie), c.tolerantTags);
            EXPECT_EQ(warningCodes(movie), c.warnings);
            EXPECT_EQ(movie.version, 13);
            EXPECT_EQ(movie.stage, reference.stage);
            EXPECT_EQ(movie.frameRateFixed88, reference.frameRateFixed88);
            EXPECT_EQ(movie.frameCount, 1);
            EXPECT_EQ(movie.background, reference.background);
            for (const ReadError& warning : movie.warnings) {
                EXPECT_FALSE(warning.message.empty());
            }
        }
    }
}

// Catches a tolerant reading that gives up on a compressed body cut short (a download that
// stopped), or that keeps anything beyond the bytes that really decoded: the tags that came out
// whole are the movie, a prefix of the intact one.
TEST(SwfTolerantRead, CompressedBodyCutShortKeepsTheWholeTags) {
    const std::vector<uint8_t> intact = test::haxeMovieUncompressed();
    ASSERT_FALSE(intact.empty());
    const std::vector<uint16_t> all = codesOf(*readMovie(intact).movie);
    for (const Compression compression : {Compression::Zlib, Compression::Lzma}) {
        SCOPED_TRACE(static_cast<int>(compression));
        std::vector<uint8_t> bytes = compressed(intact, compression);
        bytes.resize(bytes.size() * 3 / 4);
        EXPECT_EQ(readMovie(bytes).error.code, ReadErrorCode::Truncated);
        const ReadResult read = readTolerantly(bytes);
        ASSERT_TRUE(read) << read.error.message;
        const std::vector<uint16_t> kept = codesOf(*read.movie);
        ASSERT_LT(kept.size(), all.size());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.begin()));
        ASSERT_FALSE(read.movie->warnings.empty());
        EXPECT_EQ(read.movie->warnings.front().code, ReadErrorCode::Truncated);
        EXPECT_LT(read.movie->data.size(), intact.size());
    }
}

// Catches a tolerant reading that drops the rest of a movie for one malformed tag, or uses the
// malformed tag's bytes: each is skipped (and noted), the tags after it still count.
TEST(SwfTolerantRead, MalformedTagsAreSkipped) {
    const std::vector<uint8_t> good = test::makeMovie(test::MovieRecipe{});
    ASSERT_FALSE(good.empty());
    struct Case {
        const char* what;
        std::vector<uint8_t> tag;
    };
    const Case cases[] = {
        {"SetBackgroundColor of 2 bytes", {0x42, 0x02, 1, 2}},
        {"FrameLabel without its zero", {0xc3, 0x0a, 'a', 'b', 'c'}},
        {"DefineBinaryData of 1 byte", {0xc1, 0x15, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The malformed tag first, then the movie's own tags.
        std::vector<uint8_t> bytes(
            good.begin(),
            good.begin() + static_cast<std::ptrdiff_t>(readMovie(good).movie->tags.front().headerOffset));
        bytes.insert(bytes.end(), c.tag.begin(), c.tag.end());
        bytes.insert(bytes.end(), good.begin() + static_cast<std::ptrdiff_t>(bytes.size() - c.tag.size()),
                     good.end());
        test::setDeclaredLength(bytes, static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(readMovie(bytes).error.code, ReadErrorCode::BadTag);
        const ReadResult read = readTolerantly(bytes);
        ASSERT_TRUE(read) << read.error.message;
        EXPECT_EQ(warningCodes(*read.movie), std::vector<ReadErrorCode>{ReadErrorCode::BadTag});
        EXPECT_EQ(read.movie->background, (Rgb{0x33, 0x66, 0x99})); // the movie's own, after it
        EXPECT_TRUE(read.movie->labels.empty());
        EXPECT_TRUE(read.movie->binaryData.empty());
        EXPECT_EQ(read.movie->showFrameCount, 1u);
        EXPECT_EQ(read.movie->tags.back().code, 0);
    }
}

// Catches a tolerant reading that plays what no player can: without a whole header, stage, rate
// and frame count there is nothing to play, and the limits bound it as they bound the strict one.
TEST(SwfTolerantRead, WhatNeitherModeAccepts) {
    const std::vector<uint8_t> good = test::makeMovie(test::MovieRecipe{});
    std::vector<uint8_t> tiny = good;
    test::setDeclaredLength(tiny, 9);
    std::vector<uint8_t> huge = good;
    test::setDeclaredLength(huge, 0xffffffffu);
    std::vector<uint8_t> badProperties = compressed(good, Compression::Lzma);
    badProperties[12] = 0xff;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ReadErrorCode error;
    };
    const Case cases[] = {
        {"not a movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, ReadErrorCode::NotSwf},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 6), ReadErrorCode::Truncated},
        {"ZWS header cut", std::vector<uint8_t>(badProperties.begin(), badProperties.begin() + 14),
         ReadErrorCode::Truncated},
        {"stage cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), ReadErrorCode::Truncated},
        {"frame count cut", std::vector<uint8_t>(good.begin(), good.begin() + 15), ReadErrorCode::Truncated},
        {"declares less than a movie", tiny, ReadErrorCode::BadLength},
        {"declares more than the limit", huge, ReadErrorCode::TooLarge},
        {"LZMA properties of no model", badProperties, ReadErrorCode::BadCompressedData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readMovie(c.bytes).error.code, c.error);
        const ReadResult read = readTolerantly(c.bytes);
        EXPECT_FALSE(read);
        EXPECT_EQ(read.error.code, c.error) << read.error.message;
    }
}

// Catches the header's own values being rounded or raised on the way: a stage of 659.75 x 100.05
// pixels and a header frame count of 0 read as they are, in both modes.
TEST(SwfTolerantRead, StageFractionsAndAZeroFrameCountAreKept) {
    MovieHeader header;
    header.stage = Rect{0, 13195, 0, 2001};
    header.frameCount = 0;
    const std::vector<Tag> list = {tags::showFrame()};
    const std::vector<uint8_t> bytes = *writeMovie(header, list).bytes;
    for (const ReadMode mode : {ReadMode::Strict, ReadMode::Tolerant}) {
        ReadOptions options;
        options.mode = mode;
        const ReadResult read = readMovie(bytes, options);
        ASSERT_TRUE(read);
        EXPECT_DOUBLE_EQ(read.movie->widthPixels(), 659.75);
        EXPECT_DOUBLE_EQ(read.movie->heightPixels(), 100.05);
        EXPECT_EQ(read.movie->frameCount, 0);
        EXPECT_EQ(read.movie->showFrameCount, 1u);
    }
}

} // namespace
} // namespace vz::swf
