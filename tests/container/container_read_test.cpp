// Reading the project container: round trips, versions, primitives, edge cases and bad input.
#include "container_fixtures.h"

#include "container/container_reader.h"
#include "container/scramble.h"
#include "container/unscrambled_block.h"
#include "container/value_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace vz::container {
namespace {

using testing::bytesOf;
using testing::fullForm;
using testing::fullProject;
using testing::swfBytes;

ProjectSettings parseOrFail(const Bytes& bytes) {
    ProjectSettings s;
    ReadError error;
    EXPECT_TRUE(parseContainer(bytes, s, &error)) << error.what << " at " << error.offset;
    return s;
}

// The fields a settings record of version v does not store, reset to their empty values.
ProjectSettings limitToVersion(ProjectSettings s, std::int32_t v) {
    const ProjectSettings empty;
    if (v < 2)
        s.pluginModules = empty.pluginModules;
    if (v < 3)
        s.secureVariables = empty.secureVariables;
    if (v < 4)
        s.libraryFiles = empty.libraryFiles;
    if (v < 5) {
        s.reservedValues = empty.reservedValues;
        s.reserved15 = empty.reserved15;
        s.reserved15Flag = empty.reserved15Flag;
        s.reserved15Text = empty.reserved15Text;
        s.askPassword = empty.askPassword;
        s.reserved17 = empty.reserved17;
    }
    if (v < 6)
        s.splashImage = empty.splashImage;
    if (v < 7)
        s.password = empty.password;
    if (v < 8)
        s.trayIconImage = empty.trayIconImage;
    if (v < 9)
        s.globalVariables = empty.globalVariables;
    if (v < 10)
        s.reserved22 = empty.reserved22;
    if (v < 11)
        s.reserved23 = empty.reserved23;
    return s;
}

FormRecord limitFormToVersion(FormRecord f, std::int32_t v) {
    const FormRecord empty;
    if (v < 2)
        f.maskImage = empty.maskImage;
    if (v < 3)
        f.backgroundColor = empty.backgroundColor;
    if (v < 4)
        f.popupFrame = empty.popupFrame;
    if (v < 5)
        f.leftButton = f.middleButton = f.rightButton = 0;
    if (v < 6)
        f.title = empty.title;
    if (v < 7)
        f.positionUnit = empty.positionUnit;
    if (v < 8)
        f.secondMovie = f.extraBlock = Bytes{};
    if (v < 9) {
        f.fixedPlayerSize = empty.fixedPlayerSize;
        f.surroundColor = empty.surroundColor;
    }
    if (v < 10)
        f.playerWidth = f.playerHeight = 0;
    if (v < 11)
        f.block11 = empty.block11;
    if (v < 12)
        f.reserved30 = empty.reserved30;
    return f;
}

// Catches any field written and read in a different order, size or encoding.
TEST(ContainerRoundTrip, EveryFieldBothValueStorages) {
    const ProjectSettings original = fullProject();
    for (const auto storage : {ValueStorage::Enciphered, ValueStorage::Plain}) {
        const ProjectSettings read = parseOrFail(buildContainer(original, storage));
        EXPECT_EQ(read, original);
    }
}

// Catches lookups and block contents that hand out scrambled or wrong bytes.
TEST(ContainerRoundTrip, LookupsAndContents) {
    ProjectSettings s = parseOrFail(buildContainer(fullProject()));
    ASSERT_EQ(s.forms.size(), 2u);
    EXPECT_EQ(s.forms[0].movieBytes(), swfBytes(8, 100));
    EXPECT_EQ(s.forms[1].movieVersion(), std::optional<std::uint8_t>(9));
    EXPECT_EQ(s.forms[0].maskImageBytes(), bytesOf("BM mask bitmap bytes bytes bytes bytes"));
    EXPECT_EQ(s.forms[0].scaleText(), L"ShowAll");
    EXPECT_EQ(s.secureVariable(L"apiKey"), std::optional<std::wstring>(L"s3cr\u00e9t"));
    EXPECT_EQ(s.secureVariable(L"empty"), std::optional<std::wstring>(L""));
    EXPECT_EQ(s.secureVariable(L"apikey"), std::nullopt); // names are case-sensitive
    EXPECT_EQ(s.globalVariable(L"path"), std::optional<std::wstring>(L"C:\\data\\x.txt"));
    EXPECT_EQ(s.globalVariable(L"long"), std::optional<std::wstring>(std::wstring(100, L'x')));
    EXPECT_EQ(s.libraryFile(L"readme.txt"), bytesOf("hello library"));
    EXPECT_EQ(s.libraryFile(L"missing"), std::nullopt);
    EXPECT_EQ(s.pluginModuleFiles(),
              (std::vector<Bytes>{bytesOf("MZ plugin one"), bytesOf("MZ plugin two")}));
    EXPECT_EQ(s.splashImageBytes(), bytesOf("BM splash bitmap"));
    EXPECT_EQ(s.trayIconImageBytes(), bytesOf("icon file bytes"));
    // Taking a module's contents gives the same bytes and leaves the blob without them.
    EXPECT_EQ(s.pluginModules[1].takeContents(), bytesOf("MZ plugin two"));
    EXPECT_TRUE(s.pluginModules[1].stored.empty());
}

// Catches rows read for versions that do not store them (or skipped for ones that do).
TEST(ContainerVersions, EverySettingsVersion) {
    for (std::int32_t v = 0; v <= 13; ++v) {
        SCOPED_TRACE(v);
        ProjectSettings s = fullProject();
        s.formatVersion = v;
        const ProjectSettings read = parseOrFail(buildContainer(s));
        EXPECT_EQ(read, limitToVersion(s, v));
    }
}

// Catches form rows gated on the wrong version, and the wrong defaults of popup frame and title.
TEST(ContainerVersions, EveryFormVersion) {
    for (std::int32_t v = 0; v <= 14; ++v) {
        SCOPED_TRACE(v);
        ProjectSettings s;
        s.formatVersion = 1;
        FormRecord f = fullForm(3);
        f.formatVersion = v;
        s.forms = {f};
        const ProjectSettings read = parseOrFail(buildContainer(s));
        ASSERT_EQ(read.forms.size(), 1u);
        EXPECT_EQ(read.forms[0], limitFormToVersion(f, v));
        if (v < 4) {
            EXPECT_TRUE(read.forms[0].popupFrame);
        }
        if (v < 6) {
            EXPECT_EQ(read.forms[0].title, L"form");
        }
    }
}

// Helper: a version-1 settings record whose title is written by `writeTitle`.
Bytes settingsWithTitle(const std::function<void(ContainerWriter&)>& writeTitle) {
    ContainerWriter w;
    w.writeInt32(1);
    w.writeInt32(0);
    writeTitle(w);
    w.writeInt32(0); // row 4: empty string
    w.writeFlag(false);
    w.writeFlag(false);
    w.writeFlag(false);
    w.writeInt32(0);
    w.writeInt32(0);
    w.writeInt32(0);
    w.writeInt32(0);
    w.writeInt32(0); // no forms
    return w.take();
}

struct StringCase {
    const char* what;
    std::function<void(ContainerWriter&)> write;
    bool ok;
    std::wstring expected;
};

// Catches string lengths, zero termination, scramble positions and UTF-8 checks done wrong.
TEST(ContainerPrimitives, StringCases) {
    const std::vector<StringCase> cases = {
        {"length 0", [](ContainerWriter& w) { w.writeInt32(0); }, true, L""},
        {"negative length consumes only 4 bytes", [](ContainerWriter& w) { w.writeInt32(-5); }, true, L""},
        {"stops at zero byte",
         [](ContainerWriter& w) { w.writeStringBytes(bytesOf(std::string("ab\0cd", 5))); }, true, L"ab"},
        {"invalid UTF-8 fails",
         [](ContainerWriter& w) {
             w.writeStringBytes(Bytes{'a', 0xC3, 0x28});
         },
         false, L""},
        {"overlong UTF-8 fails",
         [](ContainerWriter& w) {
             w.writeStringBytes(Bytes{0xC0, 0xAF});
         },
         false, L""},
        {"length past the end fails", [](ContainerWriter& w) { w.writeInt32(1000); }, false, L""},
        {"int32 max length fails without allocating", [](ContainerWriter& w) { w.writeInt32(INT32_MAX); },
         false, L""},
        {"non-ASCII", [](ContainerWriter& w) { w.writeString(L"\u00e4\u4e2d"); }, true, L"\u00e4\u4e2d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings s;
        ReadError error;
        EXPECT_EQ(parseContainer(settingsWithTitle(c.write), s, &error), c.ok) << error.what;
        EXPECT_EQ(s.title, c.expected);
        if (!c.ok) {
            EXPECT_NE(error.what.find("title"), std::string::npos) << error.what;
            EXPECT_EQ(error.offset, 8u); // the title's length field starts after two int32s
        }
    }
}

// Catches a scramble that touches more than byte 0 of a full 512-byte block, or uses r != 0.
TEST(ContainerPrimitives, FiveHundredTwelveByteStringScramblesOnlyByteZero) {
    Bytes plain(512, 'a');
    Bytes scrambled = plain;
    stringScramble(scrambled);
    for (std::size_t i = 1; i < plain.size(); ++i) {
        ASSERT_EQ(scrambled[i], plain[i]) << i;
    }
    EXPECT_NE(scrambled[0], plain[0]);
    const ProjectSettings s =
        parseOrFail(settingsWithTitle([&](ContainerWriter& w) { w.writeStringBytes(plain); }));
    EXPECT_EQ(s.title, std::wstring(512, L'a'));
}

// Catches the out-of-bounds write of block positions 513*k once a string has more than 512 blocks.
TEST(ContainerPrimitives, VeryLongStringStaysInBoundsAndRoundTrips) {
    for (const std::size_t n : {std::size_t{512 * 513}, std::size_t{512 * 513 + 5}, std::size_t{512 * 600}}) {
        SCOPED_TRACE(n);
        Bytes plain(n, 'z');
        const ProjectSettings s =
            parseOrFail(settingsWithTitle([&](ContainerWriter& w) { w.writeStringBytes(plain); }));
        EXPECT_EQ(s.title.size(), n);
    }
}

// Catches flags read as "non-zero is true".
TEST(ContainerPrimitives, FlagIsTrueOnlyForOne) {
    for (const auto& [stored, expected] : std::vector<std::pair<std::int32_t, bool>>{
             {0, false}, {1, true}, {2, false}, {-1, false}, {257, false}}) {
        ContainerWriter w;
        w.writeInt32(stored);
        ContainerReader r(w.bytes());
        bool flag = !expected;
        ASSERT_TRUE(r.readFlag(flag));
        EXPECT_EQ(flag, expected) << stored;
    }
}

struct ValueCase {
    const char* what;
    std::function<void(ContainerWriter&)> write;
    std::wstring expected;
};

// Catches kind-1 values of odd length or zero length misread, and kind-0 values not enciphered.
TEST(ContainerPrimitives, ProtectedValueCases) {
    const std::vector<ValueCase> cases = {
        {"kind 1, n = 0", [](ContainerWriter& w) { w.writeInt32(1), w.writeInt32(0); }, L""},
        {"kind 1, n < 0", [](ContainerWriter& w) { w.writeInt32(1), w.writeInt32(-8); }, L""},
        {"kind 1, n not a multiple of 8 reads as empty",
         [](ContainerWriter& w) {
             w.writeInt32(1);
             w.writeCountedBytes(Bytes{1, 2, 3, 4, 5});
         },
         L""},
        {"kind 1 ciphertext",
         [](ContainerWriter& w) {
             w.writeInt32(1);
             w.writeCountedBytes(encipherText(L"hello"));
         },
         L"hello"},
        {"kind 0 plaintext",
         [](ContainerWriter& w) {
             w.writeInt32(0);
             w.writeString(L"plain text");
         },
         L"plain text"},
        {"kind 7 plaintext",
         [](ContainerWriter& w) {
             w.writeInt32(7);
             w.writeString(L"x");
         },
         L"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContainerWriter w;
        c.write(w);
        ContainerReader r(w.bytes());
        ProtectedValue value;
        ASSERT_TRUE(r.readProtectedValue(value)) << r.error().what;
        EXPECT_EQ(r.remaining(), 0u);
        EXPECT_EQ(value.text(), c.expected);
        if (!c.expected.empty()) {
            EXPECT_EQ(value.cipher.size() % 8, 0u);
            EXPECT_EQ(value.cipher, encipherText(c.expected)); // stays enciphered in memory
        }
    }
}

// Catches a value read past its terminator or one that needs a terminator inside the block.
TEST(ContainerPrimitives, ValueWithoutTerminatorEndsAtBlockEnd) {
    Bytes plain = {'a', 0, 'b', 0, 'c', 0, 'd', 0}; // "abcd" with no zero unit
    valueCipher().encryptCbc(plain);
    EXPECT_EQ(decipherText(plain), L"abcd");
}

// Catches deciphered texts cut short, run past their terminator or with their code units
// misassembled: texts that end inside a block, fill one up to its terminator, or push the
// terminator into the next one, beyond the small-string size, and outside ASCII and the BMP.
TEST(ContainerPrimitives, DecipheredTextsComeBackWhole) {
    const std::wstring cases[] = {
        L"a",
        L"abc",  // with its terminator exactly one block
        L"abcd", // the terminator starts the second block
        L"C:\\VerudevIZ\\demo",
        L"\u00e9t\u00e9 \u20ac",
        L"x\U0001F600y", // a surrogate pair in UTF-16
    };
    for (const std::wstring& text : cases) {
        const Bytes cipher = encipherText(text);
        EXPECT_EQ(cipher.size() % 8, 0u);
        EXPECT_EQ(decipherText(cipher), text);
    }
}

// Catches a duplicate name that keeps the first value instead of the later one.
TEST(ContainerEdgeCases, DuplicateGlobalVariableLaterWins) {
    ContainerWriter w;
    ProjectSettings base;
    base.formatVersion = 9;
    writeProjectSettings(w, base);
    Bytes bytes = w.take();
    bytes.resize(bytes.size() - 4); // drop the empty global table's count
    ContainerWriter tail;
    tail.writeInt32(2);
    tail.writeString(L"v");
    tail.writeProtectedValue(ProtectedValue::fromText(L"first"));
    tail.writeString(L"v");
    tail.writeProtectedValue(ProtectedValue::fromText(L"second"));
    bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
    const ProjectSettings s = parseOrFail(bytes);
    EXPECT_EQ(s.globalVariables.size(), 1u);
    EXPECT_EQ(s.globalVariable(L"v"), std::optional<std::wstring>(L"second"));
}

// Catches a version-1 record that reads later rows or leaves them non-empty.
TEST(ContainerEdgeCases, VersionOneHasOnlyTheFirstTenRows) {
    ProjectSettings s = fullProject();
    s.formatVersion = 1;
    const Bytes bytes = buildContainer(s);
    const ProjectSettings read = parseOrFail(bytes);
    EXPECT_TRUE(read.password.empty());
    EXPECT_FALSE(read.askPassword);
    EXPECT_TRUE(read.pluginModules.empty());
    EXPECT_TRUE(read.globalVariables.empty());
    EXPECT_TRUE(read.secureVariables.empty());
    EXPECT_EQ(read.forms.size(), 2u);
}

// Catches a reader that accepts a cut-off container, reads out of bounds, or leaves partial data.
TEST(ContainerBadInput, TruncatedAtEveryOffsetFailsCleanly) {
    const Bytes full = buildContainer(fullProject());
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        ProjectSettings s = fullProject();
        ReadError error;
        ASSERT_FALSE(parseContainer(std::span<const std::uint8_t>(full.data(), cut), s, &error)) << cut;
        ASSERT_EQ(s, ProjectSettings{}) << cut;
        ASSERT_FALSE(error.what.empty()) << cut;
        ASSERT_LE(error.offset, cut) << cut;
    }
}

// Catches counts trusted before checking the bytes left (huge allocations, long loops).
TEST(ContainerBadInput, HugeCountsFailAtOnceWithOffset) {
    for (const std::int32_t count : {INT32_MAX, 1000000, 2}) {
        Bytes bytes = settingsWithTitle([](ContainerWriter& w) { w.writeInt32(0); });
        bytes.resize(bytes.size() - 4);
        ContainerWriter w;
        w.writeInt32(count); // forms
        bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
        ProjectSettings s;
        ReadError error;
        EXPECT_FALSE(parseContainer(bytes, s, &error));
        EXPECT_NE(error.what.find("forms"), std::string::npos) << error.what;
        EXPECT_EQ(error.offset, bytes.size() - 4);
    }
}

// Catches a negative count in the version-11 form block treated as "read |n| bytes" or as success.
TEST(ContainerBadInput, NegativeBlock11CountFailsTheRecord) {
    ProjectSettings s;
    s.formatVersion = 1;
    FormRecord f = fullForm(0);
    f.formatVersion = 12;
    f.block11.clear();
    s.forms = {f};
    Bytes bytes = buildContainer(s);
    // block 11's count is followed only by the version-12 int32: 8 bytes from the end.
    const std::size_t at = bytes.size() - 8;
    ASSERT_EQ(bytes[at], 0);
    bytes[at] = bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = 0xFF;
    ProjectSettings read;
    ReadError error;
    EXPECT_FALSE(parseContainer(bytes, read, &error));
    EXPECT_NE(error.what.find("block 11"), std::string::npos) << error.what;
}

struct ImageCase {
    const char* what;
    PackedImage image;
    bool ok;
};

// Catches images unpacked despite broken data, wrong sizes or forged unpacked sizes.
TEST(ContainerImages, UnpackCases) {
    const Bytes plain = bytesOf(std::string(1000, 'q'));
    const PackedImage good = *packImage(plain, 5);
    PackedImage corrupt = good;
    corrupt.stored[corrupt.stored.size() / 2] ^= 0x55;
    PackedImage tooSmall = good;
    tooSmall.unpackedSize = 10;
    PackedImage forged = good;
    forged.unpackedSize = INT32_MAX;
    PackedImage larger = good;
    larger.unpackedSize = 5000; // more room than needed: the result is what zlib produced
    const std::vector<ImageCase> cases = {
        {"good", good, true},        {"absent", PackedImage{}, false},
        {"corrupt", corrupt, false}, {"u too small", tooSmall, false},
        {"forged u", forged, false}, {"larger u", larger, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = c.image.unpack(5);
        EXPECT_EQ(out.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*out, plain);
        }
    }
    EXPECT_FALSE(good.unpack(6).has_value()); // wrong addend: not a zlib stream
}

// A file for the reader's large items: `data` placed at `base` with every byte changed, so that
// the test can tell whether an item came from the file or the data. Reads fail from `failFrom` on.
class FakeFile final : public ByteSource {
public:
    FakeFile(const Bytes& data, std::uint64_t base, std::uint64_t failFrom = UINT64_MAX)
        : bytes_(base, 0), failFrom_(failFrom) {
        for (const std::uint8_t byte : data) {
            bytes_.push_back(static_cast<std::uint8_t>(byte ^ 0xFF));
        }
    }
    std::uint64_t size() const noexcept override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) const noexcept override {
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset ||
            offset + out.size() > failFrom_) {
            return false;
        }
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

private:
    Bytes bytes_;
    std::uint64_t failFrom_;
};

// Catches a reader that reads large items from the wrong file offset, reads small ones from the
// file, opens the file more than once or for small items only, or keeps a large movie where it
// was not asked to: large items come from the file at their offset (a movie, when asked, stays
// there, unscrambled as it is read), small ones from the data, and an unopenable file leaves
// every item to the data.
TEST(ContainerLargeItems, ComeFromTheFileAtTheirOffset) {
    Bytes data;
    auto counted = [&data](const Bytes& bytes) {
        const auto n = static_cast<std::uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
    };
    const Bytes movie = swfBytes(9, 40);
    counted(Bytes(3, 0x11));       // small: from the data
    counted(Bytes(16, 0x22));      // large: read from the file
    counted(scrambleMovie(movie)); // a large movie: left in the file
    counted(scrambleMovie(swfBytes(8, 10)));
    constexpr std::uint64_t kBase = 1000;
    const auto file = std::make_shared<const FakeFile>(data, kBase);
    int opened = 0;
    ContainerReader reader(data, kBase);
    reader.setLargeItemFile(
        [&] {
            ++opened;
            return file;
        },
        16, LargeMovies::LeftInFile);
    Bytes small;
    Bytes large;
    ASSERT_TRUE(reader.readCountedBytes(small));
    EXPECT_EQ(opened, 0);
    ASSERT_TRUE(reader.readCountedBytes(large));
    EXPECT_EQ(small, Bytes(3, 0x11));
    EXPECT_EQ(large, Bytes(16, 0x22 ^ 0xFF));
    Bytes stored;
    SharedBytes largeMovie;
    ASSERT_TRUE(reader.readMovie(stored, largeMovie));
    EXPECT_TRUE(stored.empty());
    ASSERT_TRUE(largeMovie);
    // The file's bytes (each changed), unscrambled: the movie's bytes, each changed the same way.
    Bytes fromFile = movie;
    for (std::uint8_t& byte : fromFile) {
        byte ^= 0xFF;
    }
    EXPECT_EQ(readAllBytes(*largeMovie), std::optional<Bytes>(fromFile));
    ASSERT_TRUE(reader.readMovie(stored, largeMovie)); // under the threshold: in memory
    EXPECT_FALSE(largeMovie);
    EXPECT_EQ(stored, scrambleMovie(swfBytes(8, 10)));
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(opened, 1);

    ContainerReader noFile(data, kBase);
    noFile.setLargeItemFile([] { return SharedBytes(); }, 16, LargeMovies::LeftInFile);
    ASSERT_TRUE(noFile.readCountedBytes(small) && noFile.readCountedBytes(large));
    EXPECT_EQ(large, Bytes(16, 0x22));
    ASSERT_TRUE(noFile.readMovie(stored, largeMovie));
    EXPECT_FALSE(largeMovie);
    EXPECT_EQ(stored, scrambleMovie(movie));

    // Movies kept in memory: a large one is read from the file like any other large item.
    ContainerReader inMemory(data, kBase);
    inMemory.setLargeItemFile([&] { return file; }, 16, LargeMovies::InMemory);
    ASSERT_TRUE(inMemory.readCountedBytes(small) && inMemory.readCountedBytes(large));
    ASSERT_TRUE(inMemory.readMovie(stored, largeMovie));
    EXPECT_FALSE(largeMovie);
    Bytes storedInFile = scrambleMovie(movie);
    for (std::uint8_t& byte : storedInFile) {
        byte ^= 0xFF;
    }
    EXPECT_EQ(stored, storedInFile);
}

// Catches a file that cannot be read reported as a read, or reported at the wrong place: a large
// item fails where its bytes start, and a large movie that the file is too short to hold fails
// at once rather than when its player reads it.
TEST(ContainerLargeItems, AFileThatCannotBeReadFailsTheItem) {
    Bytes data = {3, 0, 0, 0, 0x11, 0x11, 0x11};
    constexpr std::uint64_t kBase = 1000;
    ContainerReader failing(data, kBase);
    failing.setLargeItemFile([&] { return std::make_shared<const FakeFile>(data, kBase, 0); }, 3,
                             LargeMovies::InMemory);
    failing.setField("library file x");
    Bytes out;
    EXPECT_FALSE(failing.readCountedBytes(out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(failing.error().offset, kBase + 4);
    EXPECT_EQ(failing.error().what, "library file x: cannot read 3 bytes from the file");

    ContainerReader shortFile(data, kBase);
    const Bytes cut(data.begin(), data.end() - 1);
    shortFile.setLargeItemFile([&] { return std::make_shared<const FakeFile>(cut, kBase); }, 3,
                               LargeMovies::LeftInFile);
    shortFile.setField("form 1: movie");
    Bytes stored;
    SharedBytes large;
    EXPECT_FALSE(shortFile.readMovie(stored, large));
    EXPECT_FALSE(large);
    EXPECT_EQ(shortFile.error().offset, kBase + 4);
    EXPECT_EQ(shortFile.error().what, "form 1: movie: cannot read 3 bytes from the file");

    // A movie left in a file that can no longer be read cannot be written again: no container.
    FormRecord unreadable = fullForm(1);
    unreadable.movie.clear();
    unreadable.largeMovie = unscrambledBlock(std::make_shared<const FakeFile>(data, 0, 0), 0, data.size(),
                                             addendOf(BlockKind::Movie));
    ContainerWriter writer;
    EXPECT_FALSE(writeFormRecord(writer, unreadable));
    ProjectSettings project = fullProject();
    project.forms.push_back(unreadable);
    EXPECT_TRUE(buildContainer(project).empty());
}

// Catches a block unscrambled with the mask of the wrong position when it is read in pieces, or
// read beyond its own bytes in the file.
TEST(ContainerLargeItems, AMovieLeftInTheFileUnscramblesPieceByPiece) {
    const Bytes movie = swfBytes(9, 1000);
    Bytes file = bytesOf("before the block");
    const std::uint64_t offset = file.size();
    const Bytes stored = scrambleMovie(movie);
    file.insert(file.end(), stored.begin(), stored.end());
    file.insert(file.end(), {1, 2, 3});
    const SharedBytes block =
        unscrambledBlock(bytesInMemory(file), offset, stored.size(), addendOf(BlockKind::Movie));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), movie.size());
    struct Piece {
        std::uint64_t at;
        std::size_t count;
        bool readable;
    };
    for (const Piece& p : {Piece{0, 4, true}, Piece{3, 1, true}, Piece{255, 300, true}, Piece{997, 3, true},
                           Piece{998, 3, false}, Piece{1000, 0, true}, Piece{1001, 0, false}}) {
        SCOPED_TRACE(p.at);
        Bytes out(p.count);
        ASSERT_EQ(block->read(p.at, out), p.readable);
        if (p.readable) {
            EXPECT_EQ(out, Bytes(movie.begin() + static_cast<std::ptrdiff_t>(p.at),
                                 movie.begin() + static_cast<std::ptrdiff_t>(p.at + p.count)));
        }
    }
}

// Catches a version byte read or rewritten at the wrong position or with the wrong mask, in memory
// or left in the file (rewriting brings that one into memory).
TEST(ContainerMovie, VersionByteReadAndRewrite) {
    FormRecord f;
    f.movie = scrambleMovie(swfBytes(8, 50));
    EXPECT_EQ(f.movieVersion(), std::optional<std::uint8_t>(8));
    ASSERT_TRUE(f.setMovieVersion(10));
    EXPECT_EQ(f.movieVersion(), std::optional<std::uint8_t>(10));
    Bytes expected = swfBytes(8, 50);
    expected[3] = 10;
    EXPECT_EQ(f.movieBytes(), expected);
    FormRecord shortMovie;
    shortMovie.movie = scrambleMovie(Bytes{'F', 'W', 'S'});
    EXPECT_EQ(shortMovie.movieVersion(), std::nullopt);
    EXPECT_FALSE(shortMovie.setMovieVersion(9));

    FormRecord inFile;
    const Bytes stored = scrambleMovie(swfBytes(7, 50));
    inFile.largeMovie = unscrambledBlock(bytesInMemory(stored), 0, stored.size(), addendOf(BlockKind::Movie));
    EXPECT_EQ(inFile.movieVersion(), std::optional<std::uint8_t>(7));
    ASSERT_TRUE(inFile.setMovieVersion(8));
    EXPECT_FALSE(inFile.largeMovie);
    expected = swfBytes(7, 50);
    expected[3] = 8;
    EXPECT_EQ(inFile.movieBytes(), expected);
    EXPECT_EQ(inFile.movie, scrambleMovie(expected));
}

// Catches the movie handed out of a record still scrambled, or kept by the record after it is
// taken: the bytes come back plain, a movie left in the file is handed over as it is, and the
// record keeps no movie.
TEST(ContainerMovie, TakingTheMovieLeavesTheRecordWithout) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{100}, std::size_t{1500}}) {
        SCOPED_TRACE(size);
        const Bytes plain = size >= 8 ? swfBytes(9, size) : Bytes(size, 0x41);
        FormRecord f;
        f.movie = scrambleMovie(plain);
        const SharedBytes taken = f.takeMovie();
        ASSERT_TRUE(taken);
        EXPECT_EQ(readAllBytes(*taken), std::optional<Bytes>(plain));
        EXPECT_TRUE(f.movie.empty());
        EXPECT_EQ(f.movieVersion(), std::nullopt);
    }
    FormRecord inFile;
    const Bytes stored = scrambleMovie(swfBytes(9, 100));
    inFile.largeMovie = unscrambledBlock(bytesInMemory(stored), 0, stored.size(), addendOf(BlockKind::Movie));
    const ByteSource* const source = inFile.largeMovie.get();
    EXPECT_EQ(inFile.takeMovie().get(), source);
    EXPECT_FALSE(inFile.largeMovie);
    EXPECT_EQ(inFile.movieVersion(), std::nullopt);
}

// Catches a scramble whose mask ignores n or the kind's addend.
TEST(ContainerScrambles, MovieScrambleDependsOnLengthAndKind) {
    const Bytes plain(16, 0);
    const Bytes a = movieScramble(plain, addendOf(BlockKind::Movie));
    EXPECT_EQ(a[0], static_cast<std::uint8_t>(16 + addendOf(BlockKind::Movie)));
    EXPECT_NE(movieScramble(Bytes(17, 0), addendOf(BlockKind::Movie))[0], a[0]);
    EXPECT_NE(movieScramble(plain, addendOf(BlockKind::Blob)), a);
    EXPECT_EQ(movieScramble(a, addendOf(BlockKind::Movie)), plain);
}

} // namespace
} // namespace vz::container
