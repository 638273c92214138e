// Byte sources: bytes held in memory or read from a file on demand, read whole or in pieces, and
// written to a file piece by piece.
#include "platform/byte_source.h"
#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 16));
    }
    return bytes;
}

class ByteSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vz_byte_source_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

// Catches a source that reads past its end, refuses a read that ends exactly at its end, or
// copies from the wrong place; the same for bytes in memory and bytes in a file.
TEST_F(ByteSourceTest, ReadsPiecesWithinItsBytesOnly) {
    const Bytes bytes = patterned(1000);
    ASSERT_TRUE(writeWholeFile(dir_ / "bytes.bin", bytes));
    const SharedBytes sources[] = {bytesInMemory(bytes), bytesOfFile(dir_ / "bytes.bin")};
    struct Piece {
        std::uint64_t at;
        std::size_t count;
        bool readable;
    };
    for (const SharedBytes& source : sources) {
        ASSERT_TRUE(source);
        EXPECT_EQ(source->size(), 1000u);
        for (const Piece& p :
             {Piece{0, 1000, true}, Piece{10, 5, true}, Piece{995, 5, true}, Piece{995, 6, false},
              Piece{1000, 0, true}, Piece{1001, 0, false}, Piece{UINT64_MAX, 1, false}}) {
            SCOPED_TRACE(testing::Message() << p.at << "+" << p.count);
            Bytes out(p.count);
            ASSERT_EQ(source->read(p.at, out), p.readable);
            if (p.readable) {
                EXPECT_EQ(out, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(p.at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(p.at + p.count)));
            }
        }
        EXPECT_EQ(readAllBytes(*source), std::optional<Bytes>(bytes));
        EXPECT_EQ(byteAt(*source, 3), std::optional<std::uint8_t>(bytes[3]));
        EXPECT_EQ(byteAt(*source, 1000), std::nullopt);
    }
    EXPECT_FALSE(bytesOfFile(dir_ / "missing.bin"));
    const SharedBytes empty = bytesInMemory({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(readAllBytes(*empty), std::optional<Bytes>(Bytes()));
}

// Catches a write that loses or repeats bytes between pieces, edits a piece at the wrong offset,
// or leaves a file behind when the source cannot be read.
TEST_F(ByteSourceTest, WritesAFilePieceByPiece) {
    // More than two pieces, the last one short.
    const Bytes bytes = patterned((std::size_t{5} << 20) / 2 + 3);
    const SharedBytes source = bytesInMemory(bytes);
    ASSERT_TRUE(source);
    const fs::path copy = dir_ / "copy.bin";
    ASSERT_TRUE(writeFileFrom(copy, *source));
    EXPECT_EQ(readWholeFile(copy), std::optional<Bytes>(bytes));

    // The edit sees each piece with its offset: marking each piece's first byte shows where the
    // pieces start.
    ASSERT_TRUE(
        writeFileFrom(copy, *source, [](std::span<std::uint8_t> piece, std::uint64_t) { piece[0] = 0xAB; }));
    Bytes marked = bytes;
    for (std::size_t at = 0; at < marked.size(); at += std::size_t{1} << 20) {
        marked[at] = 0xAB;
    }
    EXPECT_EQ(readWholeFile(copy), std::optional<Bytes>(marked));
    const Bytes three = {1, 2, 3};
    ASSERT_TRUE(
        writeFileFrom(copy, *bytesInMemory(three), [](std::span<std::uint8_t> piece, std::uint64_t at) {
            piece[piece.size() - 1] = static_cast<std::uint8_t>(at + 9);
        }));
    EXPECT_EQ(readWholeFile(copy), std::optional<Bytes>(Bytes{1, 2, 9}));

    // A file that shrank after it was opened cannot be read to its measured end.
    const fs::path shrinking = dir_ / "shrinking.bin";
    ASSERT_TRUE(writeWholeFile(shrinking, bytes));
    const SharedBytes stale = bytesOfFile(shrinking);
    ASSERT_TRUE(stale);
    fs::resize_file(shrinking, 100);
    const fs::path failed = dir_ / "failed.bin";
    EXPECT_FALSE(writeFileFrom(failed, *stale));
    EXPECT_FALSE(fs::exists(failed));
    EXPECT_EQ(readAllBytes(*stale), std::nullopt);
    EXPECT_FALSE(writeFileFrom(dir_ / "no folder" / "x.bin", *source));
}

} // namespace
} // namespace vz
