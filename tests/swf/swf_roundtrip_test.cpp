// Writer -> reader round trips, the exact bytes of the fixed records, and the tag builders.
#include "swf/swf_reader.h"
#include "swf/swf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vz::swf {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// A failed write is recorded with the writer's message but does not stop the test, and the caller
// gets an empty vector. Code that indexes into the result therefore needs a fatal size check
// first.
std::vector<uint8_t> mustWrite(const MovieHeader& header, const std::vector<Tag>& list) {
    WriteResult written = writeMovie(header, list);
    EXPECT_TRUE(written) << written.error;
    return written ? *written.bytes : std::vector<uint8_t>{};
}

// Reads with the default options. A refused movie is recorded as a failure and replaced by a
// default-constructed Movie, so the caller carries on with that.
Movie mustRead(const std::vector<uint8_t>& bytes) {
    ReadResult read = readMovie(bytes);
    EXPECT_TRUE(read) << read.error.message;
    return read ? *read.movie : Movie{};
}

// Keeps file order and includes the End tag's 0, so one comparison covers missing, extra and
// reordered tags.
std::vector<uint16_t> codesOf(const Movie& movie) {
    std::vector<uint16_t> codes;
    for (const TagInfo& tag : movie.tags) {
        codes.push_back(tag.code);
    }
    return codes;
}

struct RoundTripCase {
    const char* name;
    uint8_t version;
    uint32_t width;
    uint32_t height;
    // Must be a rate that frameRateToFixed accepts, because the test dereferences its result
    // unchecked.
    double fps;
    Compression compression;
    // Must be sorted by frame index, since the test compares entry i with the i-th label read.
    // Indices must be below `frames` or the label is never written, and names must differ because
    // findLabel is asked for each one.
    std::vector<std::pair<uint32_t, std::string>> labels; // frame index, name
    uint32_t frames;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Catches any header field or label/frame bookkeeping that the reader and writer disagree on,
// across versions, stage sizes (RECT widths), fractional rates and both signatures.
TEST_P(RoundTrip, HeaderLabelsAndFramesSurvive) {
    const RoundTripCase& c = GetParam();
    MovieHeader header;
    header.version = c.version;
    header.compression = c.compression;
    header.stage = stageFromPixels(c.width, c.height);
    header.frameRateFixed88 = *frameRateToFixed(c.fps);
    const std::vector<uint8_t> script = bytesOf("call \"pelk.hasEI\"\n");
    std::vector<Tag> list = {tags::fileAttributes(), tags::setBackgroundColor(Rgb{0x12, 0x34, 0x56}),
                             tags::defineBinaryData(7, script)};
    // A label belongs to the frame that the next ShowFrame closes, so labels go in before it: {4,
    // "last"} lands after four ShowFrame tags and must read back as index 4. End is left out here;
    // the check on the last tag relies on the writer adding it.
    for (uint32_t frame = 0; frame < c.frames; ++frame) {
        for (const auto& [labelFrame, name] : c.labels) {
            if (labelFrame == frame) {
                list.push_back(*tags::frameLabel(name));
            }
        }
        list.push_back(tags::showFrame());
    }

    const std::vector<uint8_t> bytes = mustWrite(header, list);
    // Fatal, because the next statement slices the first three bytes.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), c.compression == Compression::Zlib   ? "CWS"
                                                             : c.compression == Compression::Lzma ? "ZWS"
                                                                                                  : "FWS");
    const Movie movie = mustRead(bytes);
    EXPECT_EQ(movie.compression, c.compression);
    EXPECT_EQ(movie.version, c.version);
    EXPECT_EQ(movie.widthPixels(), c.width);
    EXPECT_EQ(movie.heightPixels(), c.height);
    // The rate is stored in steps of 1/256, so the expected value is rounded the same way: 29.97 *
    // 256 = 7672.32 becomes 7672, which reads back as 29.96875.
    EXPECT_DOUBLE_EQ(movie.frameRate(), std::round(c.fps * 256) / 256);
    // The header's frame count was left unset, so this value is the writer's own count of
    // ShowFrame tags, while showFrameCount is what the reader found in the tag list.
    EXPECT_EQ(movie.frameCount, c.frames);
    EXPECT_EQ(movie.showFrameCount, c.frames);
    // Holds for the compressed cases too: the declared length and `data` both describe the whole
    // uncompressed file.
    EXPECT_EQ(movie.declaredFileLength, movie.data.size());
    ASSERT_TRUE(movie.background);
    EXPECT_EQ(movie.background->toRrggbb(), 0x123456u);
    ASSERT_EQ(movie.labels.size(), c.labels.size());
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
        EXPECT_EQ(movie.labels[i].name, c.labels[i].second);
        EXPECT_EQ(movie.labels[i].frameIndex, c.labels[i].first);
        EXPECT_EQ(movie.findLabel(c.labels[i].second), c.labels[i].first);
    }
    const auto payload = movie.findBinaryData(7);
    ASSERT_TRUE(payload);
    EXPECT_EQ(std::vector<uint8_t>(payload->begin(), payload->end()), script);
    // No tag defines id 1, so the lookup must report nothing rather than fall back to the blob
    // with id 7.
    EXPECT_FALSE(movie.findBinaryData(1));
    EXPECT_EQ(movie.tags.back().code, static_cast<uint16_t>(TagCode::End));
}

// The stages span the RECT widths: 1 pixel is 20 twips and fits 6-bit signed fields, while 65535
// pixels are 1310700 twips and need 22 bits. The rates run from 0.25 (64 in 8.8 fixed point) to
// 255.5 (65408), and one case puts two labels on the same frame.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundTrip,
    testing::Values(
        RoundTripCase{"v6_tiny_fws", 6, 1, 1, 1, Compression::None, {}, 1},
        RoundTripCase{"v8_bridge_size", 8, 550, 400, 12, Compression::None, {{0, "start"}}, 2},
        RoundTripCase{"v8_bridge_size_cws", 8, 550, 400, 12, Compression::Zlib, {{1, "end"}}, 2},
        RoundTripCase{"v9_fractional_rate",
                      9,
                      800,
                      600,
                      29.97,
                      Compression::Zlib,
                      {{0, "a"}, {0, "b"}, {4, "last"}},
                      5},
        RoundTripCase{"v10_large_stage", 10, 65535, 65535, 255.5, Compression::None, {}, 3},
        RoundTripCase{"v32_utf8_label", 32, 1920, 1080, 60, Compression::Zlib, {{2, "\xc3\xa9t\xc3\xa9"}}, 3},
        RoundTripCase{"v13_lzma", 13, 640, 480, 30, Compression::Lzma, {{0, "intro"}, {1, "main"}}, 2},
        RoundTripCase{"v40_lzma_large_stage", 40, 65535, 65535, 24, Compression::Lzma, {}, 70},
        RoundTripCase{"v255_slow_rate", 255, 320, 240, 0.25, Compression::None, {{9, "x"}}, 10}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// Catches a wrong RECT encoding or byte order: the well-known header bytes of a 550x400 movie at 12 fps.
TEST(SwfWriterBytes, HeaderMatchesTheFileFormat) {
    MovieHeader header;
    header.version = 8;
    header.stage = stageFromPixels(550, 400);
    header.frameRateFixed88 = 12 * 256;
    const std::vector<uint8_t> bytes = mustWrite(header, {tags::showFrame()});
    // The length is 8 + 9 + 4 + 4 = 25. 550x400 pixels are 11000x8000 twips; 11000 needs 14 bits
    // plus a sign, hence 15-bit fields, and 5 + 4 * 15 = 65 bits fill 9 bytes after padding.
    // ShowFrame is code 1 shifted left by 6 with length 0, so 0x0040 stored low byte first.
    const std::vector<uint8_t> expected = {
        'F',  'W',  'S',  8,    25,   0,    0,    0,          // signature, version, length
        0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, // RECT, 15-bit fields
        0x00, 0x0C, 0x01, 0x00,                               // 12.0 fps, 1 frame
        0x40, 0x00, 0x00, 0x00};                              // ShowFrame, End
    EXPECT_EQ(bytes, expected);
}

// Catches a CWS header that records the compressed instead of the uncompressed length.
TEST(SwfWriterBytes, CompressedHeaderDeclaresUncompressedLength) {
    MovieHeader header;
    header.compression = Compression::Zlib;
    // A long run of one byte guarantees that compression shrinks the file, so the compressed and
    // uncompressed lengths cannot be equal by chance.
    std::vector<Tag> list = {tags::defineBinaryData(1, std::vector<uint8_t>(5000, 'a')), tags::showFrame()};
    const std::vector<uint8_t> cws = mustWrite(header, list);
    header.compression = Compression::None;
    const std::vector<uint8_t> fws = mustWrite(header, list);
    EXPECT_LT(cws.size(), fws.size());
    EXPECT_EQ(std::memcmp(&cws[4], &fws[4], 4), 0);
    // Two of the four length bytes are enough, as this file is a little over 5000 bytes long.
    EXPECT_EQ(fws[4] | (fws[5] << 8), static_cast<int>(fws.size()));
    EXPECT_EQ(mustRead(cws).data.size(), fws.size());
}

// Catches a ZWS layout other than the players': "ZWS", version, the uncompressed length of the
// whole file, the length of the LZMA data after the properties, five bytes of LZMA properties
// (lc 3, lp 0, pb 2 at the encoder's normal level: 0x5D), then the data, with no 8-byte size field.
TEST(SwfWriterBytes, LzmaHeaderIsThePlayersLayout) {
    MovieHeader header;
    header.version = 13;
    header.compression = Compression::Lzma;
    std::vector<Tag> list = {tags::defineBinaryData(1, std::vector<uint8_t>(5000, 'a')), tags::showFrame()};
    const std::vector<uint8_t> zws = mustWrite(header, list);
    header.compression = Compression::None;
    const std::vector<uint8_t> fws = mustWrite(header, list);
    // The header is 3 + 1 + 4 + 4 + 5 = 17 bytes. The check is fatal because the lines below index
    // up to byte 12.
    ASSERT_GT(zws.size(), kZwsHeaderSize);
    EXPECT_EQ(std::string(zws.begin(), zws.begin() + 3), "ZWS");
    EXPECT_EQ(zws[3], 13);
    EXPECT_EQ(std::memcmp(&zws[4], &fws[4], 4), 0); // the whole uncompressed file, header included
    // The top byte is widened to unsigned before the shift; as a plain int, a value of 0x80 or
    // more shifted by 24 would run into the sign bit.
    const uint32_t compressedLength = zws[8] | (zws[9] << 8) | (zws[10] << 16) | (uint32_t{zws[11]} << 24);
    EXPECT_EQ(compressedLength, zws.size() - kZwsHeaderSize);
    // LZMA packs its three parameters into one byte as (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) *
    // 9 + 3 = 93 = 0x5D.
    EXPECT_EQ(zws[12], 0x5D);
    EXPECT_LT(zws.size(), fws.size() / 10);
    const Movie movie = mustRead(zws);
    EXPECT_EQ(movie.compression, Compression::Lzma);
    // Compares from byte 3 on, leaving out the signature, whose first letter depends on the
    // compression.
    EXPECT_TRUE(std::equal(movie.data.begin() + 3, movie.data.end(), fws.begin() + 3, fws.end()));
}

// Catches compressMovie parsing (and so mending or refusing) what it is given, or losing the
// header's fields: a movie without its End tag keeps its bytes in every compression.
TEST(SwfWriterBytes, CompressMovieKeepsTheBytesAsTheyAre) {
    std::vector<uint8_t> fws = mustWrite(MovieHeader{}, {tags::showFrame()});
    fws.resize(fws.size() - 2); // no End tag; the length field still counts it
    for (const Compression compression : {Compression::None, Compression::Zlib, Compression::Lzma}) {
        SCOPED_TRACE(static_cast<int>(compression));
        const WriteResult written = compressMovie(fws, compression);
        ASSERT_TRUE(written) << written.error;
        ReadOptions tolerant;
        // The strict mode refuses a movie without an End tag, so the result can only be inspected
        // through a tolerant read.
        tolerant.mode = ReadMode::Tolerant;
        const ReadResult read = readMovie(*written.bytes, tolerant);
        ASSERT_TRUE(read) << read.error.message;
        EXPECT_EQ(read.movie->compression, compression);
        EXPECT_TRUE(
            std::equal(read.movie->data.begin() + 3, read.movie->data.end(), fws.begin() + 3, fws.end()));
        // The two removed bytes are still counted: the length field must pass through compression
        // unchanged instead of being recomputed from the shortened input.
        EXPECT_EQ(read.movie->declaredFileLength, fws.size() + 2);
    }
    // Four bytes stop before the length field, so there is no complete header to carry over and
    // the call must fail.
    EXPECT_FALSE(compressMovie(std::vector<uint8_t>{'F', 'W', 'S', 10}, Compression::Lzma));
}

// Catches tag headers in the wrong form: short below 63 bytes, long (0x3f + 32-bit length) from 63
// on or when forced, and a reader that mishandles either.
TEST(SwfWriterBytes, ShortAndLongTagHeaders) {
    struct Case {
        std::size_t length;
        bool force;
        bool expectLong;
    };
    // The short header has a 6-bit length in which 63 (0x3f) marks the long form, so 62 is the
    // last short length. 70000 does not fit in 16 bits; a reader that took just two length bytes
    // would see 4464. The forced case shows that a long header may also hold a small length.
    for (const Case c : {Case{0, false, false}, Case{62, false, false}, Case{63, false, true},
                         Case{70000, false, true}, Case{3, true, true}}) {
        Tag tag = tags::raw(500, std::vector<uint8_t>(c.length, 0x5a));
        tag.forceLongHeader = c.force;
        const Movie movie = mustRead(mustWrite(MovieHeader{}, {tag, tags::showFrame()}));
        // The raw tag, the ShowFrame and the End that the writer appends.
        ASSERT_EQ(movie.tags.size(), 3u) << c.length;
        EXPECT_EQ(movie.tags[0].code, 500);
        EXPECT_EQ(movie.tags[0].longHeader, c.expectLong) << c.length;
        EXPECT_EQ(movie.tags[0].payloadLength, c.length);
        // Two bytes hold code and length together; the long form adds a 32-bit length after them.
        EXPECT_EQ(movie.tags[0].payloadOffset - movie.tags[0].headerOffset, c.expectLong ? 6u : 2u);
        const auto payload = movie.payload(movie.tags[0]);
        // Also true for an empty payload, so the length check above is what covers the zero-length
        // case.
        EXPECT_TRUE(std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0x5a; }));
    }
}

// Catches a writer that drops, doubles or reorders End: appended once when missing, never twice.
TEST(SwfWriterBytes, EndTagAppendedOnlyWhenMissing) {
    EXPECT_EQ(codesOf(mustRead(mustWrite(MovieHeader{}, {}))), (std::vector<uint16_t>{0}));
    EXPECT_EQ(codesOf(mustRead(mustWrite(MovieHeader{}, {tags::showFrame()}))),
              (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(codesOf(mustRead(mustWrite(MovieHeader{}, {tags::showFrame(), tags::end()}))),
              (std::vector<uint16_t>{1, 0}));
}

// Catches writer inputs that would produce an unreadable file being accepted.
TEST(SwfWriterErrors, RefusesWhatTheFormatCannotHold) {
    MovieHeader outOfRange;
    // RECT gives its field width in 5 bits, so at most 31 bits per signed value. The largest that
    // fits is (1 << 30) - 1, one less than this xMax.
    outOfRange.stage = Rect{0, 1 << 30, 0, 100};
    EXPECT_FALSE(writeMovie(outOfRange, {}));
    // Tag codes have 10 bits, so 1023 is the highest.
    EXPECT_FALSE(writeMovie(MovieHeader{}, std::vector<Tag>{tags::raw(1024, {})}));
    // One more ShowFrame than the header's 16-bit frame count can hold.
    const std::vector<Tag> tooManyFrames(65536, tags::showFrame());
    const WriteResult frames = writeMovie(MovieHeader{}, tooManyFrames);
    EXPECT_FALSE(frames);
    EXPECT_FALSE(frames.error.empty());
    MovieHeader explicitCount;
    // With a count given, the writer does not derive one from the tags, so the same list is
    // accepted even though the two disagree.
    explicitCount.frameCount = 1;
    EXPECT_TRUE(writeMovie(explicitCount, tooManyFrames));
    // The explicit length keeps the zero byte inside the view. Label names end at their first
    // zero, so this one would read back as "a".
    EXPECT_FALSE(tags::frameLabel(std::string_view("a\0b", 3)));
    EXPECT_FALSE(tags::defineRectangleShape(1, Rect{10, 0, 0, 10}, Rgb{}));
    EXPECT_FALSE(tags::placeObject2(1, 1, 1 << 30, 0));
}

// Catches frame rates that wrap or round to zero in 8.8 fixed point.
TEST(SwfWriterErrors, FrameRateConversion) {
    EXPECT_EQ(frameRateToFixed(24), 24 * 256);
    EXPECT_EQ(frameRateToFixed(29.97), 7672);
    // 255.996 * 256 = 65534.976, which reaches 0xffff by rounding; truncation would give 0xfffe.
    EXPECT_EQ(frameRateToFixed(255.996), 0xffff);
    EXPECT_FALSE(frameRateToFixed(256));
    EXPECT_FALSE(frameRateToFixed(0));
    // 0.001 * 256 = 0.256 rounds to a stored rate of 0, so it is refused although the input is
    // positive.
    EXPECT_FALSE(frameRateToFixed(0.001));
    EXPECT_FALSE(frameRateToFixed(-1));
    // NaN compares false with everything, so a range check that merely rejects values too low or
    // too high would let it through.
    EXPECT_FALSE(frameRateToFixed(std::nan("")));
}

// Catches wrong bit layouts in the fixed-size tags the bridge movie uses.
TEST(SwfTagBuilders, FixedPayloads) {
    EXPECT_EQ(tags::scriptLimits(2000, 65535).payload, (std::vector<uint8_t>{0xd0, 0x07, 0xff, 0xff}));
    EXPECT_EQ(tags::fileAttributes().payload, (std::vector<uint8_t>{0, 0, 0, 0}));
    tags::FileAttributesFlags flags;
    flags.actionScript3 = true;
    flags.useNetwork = true;
    EXPECT_EQ(tags::fileAttributes(flags).payload, (std::vector<uint8_t>{0x09, 0, 0, 0}));
    EXPECT_EQ(tags::setBackgroundColor(Rgb::fromRrggbb(0xff8000)).payload,
              (std::vector<uint8_t>{0xff, 0x80, 0}));
    const std::vector<uint8_t> actions = {0x96, 0x02, 0x00, 0x00, 0x61, 0x00};
    // The action bytes go through unchanged; the builder adds no end marker, so callers supply
    // their own.
    EXPECT_EQ(tags::doAction(actions).payload, actions);
    // The id is stored low byte first and is followed by four reserved zero bytes before the data.
    EXPECT_EQ(tags::defineBinaryData(0x0102, bytesOf("xy")).payload,
              (std::vector<uint8_t>{0x02, 0x01, 0, 0, 0, 0, 'x', 'y'}));
    EXPECT_EQ(tags::frameLabel("go", true)->payload, (std::vector<uint8_t>{'g', 'o', 0, 1}));
}

// Minimal decoder of the shape written by defineRectangleShape, independent of the writer's code.
struct DecodedShape {
    uint16_t id = 0;
    Rect bounds;
    Rgb fill;
    int32_t startX = 0;
    int32_t startY = 0;
    // Absolute positions. The start point is not in the list, so a closed outline has it as the
    // last entry.
    std::vector<std::pair<int32_t, int32_t>> corners; // after each edge
    bool fillStyle1Selected = false;
    bool ended = false;
};

// Reads bits from the highest to the lowest of each byte, as SWF packs them. It keeps a reference
// to the bytes, so the vector must outlive it.
class TestBits {
public:
    TestBits(const std::vector<uint8_t>& bytes, std::size_t start) : bytes_(bytes), pos_(start * 8) {}
    // Checks the bounds before each bit and throws, so a shape cut short becomes a test failure
    // instead of a stray read. For the byte 0x78 (01111000), u(5) gives 15.
    uint32_t u(unsigned n) {
        uint32_t v = 0;
        while (n-- > 0) {
            if (pos_ / 8 >= bytes_.size()) {
                throw std::runtime_error("read past the end of the shape");
            }
            v = (v << 1) | ((bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
            ++pos_;
        }
        return v;
    }
    // Sign-extends an n-bit two's complement value: with n = 3 the bits 110 give v = 6, and
    // setting the bits above them gives -2. Zero width means 0 and must return early, since n - 1
    // would wrap. n must stay below 32 for the shift; the widths passed here are at most 31.
    int32_t s(unsigned n) {
        if (n == 0) {
            return 0;
        }
        const uint32_t v = u(n);
        return (v >> (n - 1)) & 1u ? static_cast<int32_t>(v | ~((1u << n) - 1u)) : static_cast<int32_t>(v);
    }
    // Rounds up to the next whole byte: after 65 bits the answer is 9.
    std::size_t byteEnd() const { return (pos_ + 7) / 8; }

private:
    const std::vector<uint8_t>& bytes_;
    std::size_t pos_;
};

// Walks the payload in file order: id, bounds, styles, then shape records until the end record.
// Short input throws through at() or TestBits, and unexpected content throws too, so the caller
// needs a single no-throw check.
DecodedShape decodeShape(const std::vector<uint8_t>& p) {
    DecodedShape shape;
    shape.id = static_cast<uint16_t>(p.at(0) | (p.at(1) << 8));
    TestBits rect(p, 2);
    const unsigned n = rect.u(5);
    // Braced initialisation evaluates left to right, which the four reads depend on: the file
    // stores xMin, xMax, yMin, yMax. Ordinary function arguments would have no such order.
    shape.bounds = Rect{rect.s(n), rect.s(n), rect.s(n), rect.s(n)};
    std::size_t at = rect.byteEnd();
    // From `at`: fill count 1, type 0 for solid, three colour bytes, then line style count 0. The
    // shape records start at the sixth byte after it.
    if (p.at(at) != 1 || p.at(at + 1) != 0x00 || p.at(at + 5) != 0) {
        throw std::runtime_error("expected one solid fill and no line style");
    }
    shape.fill = Rgb{p.at(at + 2), p.at(at + 3), p.at(at + 4)};
    TestBits bits(p, at + 6);
    const unsigned fillBits = bits.u(4);
    const unsigned lineBits = bits.u(4);
    int32_t x = 0;
    int32_t y = 0;
    for (;;) {
        if (bits.u(1) == 0) {
            const unsigned flags = bits.u(5); // NewStyles, LineStyle, FillStyle1, FillStyle0, MoveTo
            // Fields follow in the order MoveTo, FillStyle0, FillStyle1, LineStyle, from the
            // lowest flag to the highest, so the tests below must keep that order.
            if (flags == 0) {
                shape.ended = true;
                break;
            }
            if (flags & 0x01) {
                const unsigned mb = bits.u(5);
                // A move is an absolute position, so it replaces x and y, whereas the edges below
                // add to them.
                x = bits.s(mb);
                y = bits.s(mb);
                shape.startX = x;
                shape.startY = y;
            }
            if (flags & 0x02) {
                // The value is not needed, but its bits must be consumed or all later reads would
                // be misaligned.
                bits.u(fillBits); // FillStyle0
            }
            if (flags & 0x04) {
                shape.fillStyle1Selected = bits.u(fillBits) == 1;
            }
            if (flags & 0x08) {
                bits.u(lineBits);
            }
            if (flags & 0x10) {
                throw std::runtime_error("unexpected new styles");
            }
        } else {
            if (bits.u(1) != 1) {
                throw std::runtime_error("unexpected curve");
            }
            // The width is stored minus 2, so 4 bits give at most 17, and one edge can cover at
            // most 65535 twips.
            const unsigned nb = bits.u(4) + 2;
            // A set bit means both deltas are present. Otherwise a second bit, read by the
            // else-if, tells a vertical edge from a horizontal one.
            if (bits.u(1) == 1) {
                x += bits.s(nb);
                y += bits.s(nb);
            } else if (bits.u(1) == 1) {
                y += bits.s(nb);
            } else {
                x += bits.s(nb);
            }
            shape.corners.emplace_back(x, y);
        }
    }
    // Padding bits within the last byte are accepted; a whole extra byte is not.
    if (bits.byteEnd() != p.size()) {
        throw std::runtime_error("bytes left after the end record");
    }
    return shape;
}

// Catches a rectangle shape whose outline does not trace its bounds and close, whose fill is not
// selected, or whose long sides overflow a line record's 17-bit delta.
TEST(SwfTagBuilders, RectangleShapeTracesItsBounds) {
    // Covers a rectangle around the origin with negative coordinates, an empty one, and one whose
    // sides exceed 65535 twips: 200000 takes at least four edges and 70000 at least two.
    for (const Rect bounds : {Rect{0, 200, 0, 100}, Rect{-40, 40, -20, 20}, Rect{0, 0, 0, 0},
                              Rect{100, 100 + 200000, 50, 50 + 70000}}) {
        const auto tag = tags::defineRectangleShape(3, bounds, Rgb{1, 2, 3});
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->code, static_cast<uint16_t>(TagCode::DefineShape));
        DecodedShape shape;
        ASSERT_NO_THROW(shape = decodeShape(tag->payload));
        EXPECT_EQ(shape.id, 3);
        EXPECT_EQ(shape.bounds, bounds);
        EXPECT_EQ(shape.fill, (Rgb{1, 2, 3}));
        EXPECT_TRUE(shape.fillStyle1Selected);
        EXPECT_TRUE(shape.ended);
        EXPECT_EQ(shape.startX, bounds.xMin);
        EXPECT_EQ(shape.startY, bounds.yMin);
        // A minimum rather than an exact count, since long sides are split into several edges.
        ASSERT_GE(shape.corners.size(), 4u);
        EXPECT_EQ(shape.corners.back(), std::make_pair(bounds.xMin, bounds.yMin)) << "outline must close";
        for (const auto& [x, y] : shape.corners) {
            EXPECT_TRUE(x >= bounds.xMin && x <= bounds.xMax && y >= bounds.yMin && y <= bounds.yMax);
        }
        // Without this, an outline that runs along one side and back would pass the closing and
        // bounds checks.
        EXPECT_NE(
            std::find(shape.corners.begin(), shape.corners.end(), std::make_pair(bounds.xMax, bounds.yMax)),
            shape.corners.end());
    }
}

// Catches a PlaceObject2 with wrong flags, field order or matrix translation.
TEST(SwfTagBuilders, PlaceObject2WithTranslation) {
    const auto origin = tags::placeObject2(1, 1);
    ASSERT_TRUE(origin);
    // 0x06 sets the flags for a character and a matrix. A matrix without scale, rotation or
    // translation is 1 + 1 + 5 zero bits, padded to one byte.
    EXPECT_EQ(origin->payload, (std::vector<uint8_t>{0x06, 0x01, 0x00, 0x01, 0x00, 0x00}));
    // Depth and character id differ here, so swapping them shows; with 1 and 1 above it would not.
    const auto moved = tags::placeObject2(0x0203, 4, 200, -100);
    ASSERT_TRUE(moved);
    const std::vector<uint8_t>& p = moved->payload;
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(p[0], 0x06);
    EXPECT_EQ(p[1] | (p[2] << 8), 4);
    EXPECT_EQ(p[3] | (p[4] << 8), 0x0203);
    TestBits bits(p, 5);
    EXPECT_EQ(bits.u(1), 0u); // HasScale
    EXPECT_EQ(bits.u(1), 0u); // HasRotate
    // One width serves both offsets, so it must fit the larger: 200 needs at least 9 bits with its
    // sign.
    const unsigned n = bits.u(5);
    EXPECT_EQ(bits.s(n), 200);
    EXPECT_EQ(bits.s(n), -100);
    EXPECT_EQ(bits.byteEnd(), p.size());
}

// Catches a writer that cannot produce the older-movie bridge's exact layout: version 8 FWS,
// 550x400, 12 fps, 2 frames, white, and its tags in order.
TEST(SwfBridgeLayout, WritesTheBridgeMovieTagList) {
    MovieHeader header;
    header.version = 8;
    header.stage = stageFromPixels(550, 400);
    header.frameRateFixed88 = 12 * 256;
    const std::vector<uint8_t> script = {0x07, 0x00}; // ActionStop, end of actions
    // The shape comes before the PlaceObject2 that refers to its id 1. End is given explicitly, so
    // the writer adds nothing and tag i of the movie matches entry i of this list.
    const std::vector<Tag> list = {
        tags::scriptLimits(2000, 65535),
        tags::fileAttributes(),
        tags::setBackgroundColor(Rgb{0xff, 0xff, 0xff}),
        tags::doAction(script),
        *tags::defineRectangleShape(1, Rect{0, 200, 0, 200}, Rgb{0xff, 0xff, 0xff}),
        *tags::placeObject2(1, 1),
        tags::showFrame(),
        tags::showFrame(),
        tags::end()};
    const std::vector<uint8_t> bytes = mustWrite(header, list);
    const Movie movie = mustRead(bytes);
    // The explicit length of 4 includes the version byte in the comparison.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("FWS\x08", 4));
    EXPECT_EQ(movie.stage, (Rect{0, 11000, 0, 8000}));
    EXPECT_EQ(movie.frameCount, 2);
    EXPECT_EQ(codesOf(movie), (std::vector<uint16_t>{65, 69, 9, 12, 2, 26, 1, 1, 0}));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto payload = movie.payload(movie.tags[i]);
        EXPECT_EQ(std::vector<uint8_t>(payload.begin(), payload.end()), list[i].payload) << i;
    }
    EXPECT_EQ(movie.background->toRrggbb(), 0xffffffu);
}

} // namespace
} // namespace vz::swf
