// Finding the container in a file: the block search, partial matches and failures.
#include "container_fixtures.h"

#include "container/container_reader.h"
#include "platform/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace vz::container {
namespace {

using testing::bytesOf;
using testing::fullProject;
using testing::markerBytes;

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() / ("vz-container-test-" + std::to_string(std::random_device{}()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / name;
        EXPECT_TRUE(writeWholeFile(p, bytes));
        return p;
    }
    std::optional<std::uint64_t> search(const Bytes& bytes, std::size_t blockSize) {
        const fs::path p = write("search.bin", bytes);
        FileHandle f = openFile(p, "rb");
        EXPECT_TRUE(f.valid());
        return findMarker(f.get(), blockSize);
    }
    fs::path dir_;
};

// Reference: the first occurrence by plain comparison.
std::optional<std::uint64_t> naiveFind(const Bytes& hay) {
    const Bytes m = markerBytes();
    for (std::size_t i = 0; i + m.size() <= hay.size(); ++i) {
        if (std::equal(m.begin(), m.end(), hay.begin() + static_cast<std::ptrdiff_t>(i))) {
            return i + m.size();
        }
    }
    return std::nullopt;
}

// Catches matches missed across block boundaries or after partial matches, and later matches
// preferred over the first.
TEST_F(TempDir, BlockSearchFindsFirstOccurrenceEverywhere) {
    const Bytes m = markerBytes();
    std::mt19937 rng(7);
    for (const std::size_t blockSize : {1u, 2u, 3u, 7u, 8u, 9u, 16u, 4096u}) {
        for (std::size_t pos = 0; pos < 40; ++pos) {
            Bytes hay(pos, 0);
            for (auto& b : hay) {
                b = static_cast<std::uint8_t>(rng() % 4 == 0 ? m[rng() % 8] : rng());
            }
            // A partial match (the marker's first bytes) right before the real one.
            const std::size_t partial = pos % 8;
            if (partial <= hay.size()) {
                std::copy(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(partial),
                          hay.end() - static_cast<std::ptrdiff_t>(partial));
            }
            hay.insert(hay.end(), m.begin(), m.end());
            hay.insert(hay.end(), m.begin(), m.end()); // a second marker must not win
            hay.push_back(0x42);
            const auto expected = naiveFind(hay);
            ASSERT_EQ(search(hay, blockSize), expected) << "block " << blockSize << " pos " << pos;
        }
    }
}

// Catches the in-memory search (whole steps of 64 starts, passed with AVX-512, AVX2 or SSE2, then
// a scalar tail) missing a marker near a step edge or the tail, taking a decoy (the marker's first
// bytes) for it, or preferring a later occurrence: every marker position in every buffer length up
// to 400 bytes, with each set of vector instructions the search can use.
TEST(MarkerSearch, InMemoryFindsFirstOccurrenceAtEveryOffset) {
    const Bytes m = markerBytes();
    for (const MarkerVectors vectors : {MarkerVectors::Widest, MarkerVectors::Avx2, MarkerVectors::Sse2}) {
        SCOPED_TRACE(vectors == MarkerVectors::Widest ? "widest vectors"
                     : vectors == MarkerVectors::Avx2 ? "AVX2 at most"
                                                      : "SSE2 at most");
        std::mt19937 rng(11);
        for (std::size_t size = 0; size <= 400; ++size) {
            Bytes noise(size);
            for (auto& b : noise) {
                b = static_cast<std::uint8_t>(rng() % 3 == 0 ? m[rng() % 8] : rng());
            }
            // Decoys: the first two, then the first seven marker bytes, wherever they fit.
            for (const std::size_t decoy : {std::size_t{2}, std::size_t{7}}) {
                if (size >= decoy) {
                    const std::size_t at = rng() % (size - decoy + 1);
                    std::copy(m.begin(), m.begin() + static_cast<std::ptrdiff_t>(decoy),
                              noise.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
            ASSERT_EQ(findMarker(std::span<const std::uint8_t>(noise), vectors), naiveFind(noise))
                << "size " << size;
            for (std::size_t pos = 0; pos + m.size() <= size; ++pos) {
                Bytes hay = noise;
                std::copy(m.begin(), m.end(), hay.begin() + static_cast<std::ptrdiff_t>(pos));
                if (pos + 2 * m.size() + 3 <= size) { // a later marker must not win
                    std::copy(m.begin(), m.end(), hay.end() - static_cast<std::ptrdiff_t>(m.size()));
                }
                const auto found = findMarker(std::span<const std::uint8_t>(hay), vectors);
                ASSERT_EQ(found ? std::optional<std::uint64_t>(*found) : std::nullopt, naiveFind(hay))
                    << "size " << size << " pos " << pos;
            }
        }
    }
}

struct SearchCase {
    const char* what;
    Bytes bytes;
    std::optional<std::uint64_t> expected;
};

// Catches the listed marker-search edge cases.
TEST_F(TempDir, SearchCases) {
    const Bytes m = markerBytes();
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    };
    const std::vector<SearchCase> cases = {
        {"empty file", {}, std::nullopt},
        {"no marker", Bytes(100, 0x14), std::nullopt},
        {"marker missing its last byte", Bytes(m.begin(), m.end() - 1), std::nullopt},
        {"marker at start", m, 8},
        {"after 0x14 0x09", cat({Bytes{0x14, 0x09}, m}), 10},
        {"after six marker bytes", cat({Bytes(m.begin(), m.end() - 2), m}), 14},
        // The marker ends with its first byte: seven marker bytes and a marker contain one at 0.
        {"after seven marker bytes", cat({Bytes(m.begin(), m.end() - 1), m}), 8},
        {"overlapping 0x14 start", cat({Bytes{0x14}, m}), 9},
    };
    for (const auto& c : cases) {
        for (const std::size_t blockSize : {std::size_t{1}, std::size_t{5}, kSearchBlockSize}) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(search(c.bytes, blockSize), c.expected) << blockSize;
        }
    }
}

// Catches findContainer reading from the wrong offset or not reading at all.
TEST_F(TempDir, FindContainerAfterRuntimeBytes) {
    Bytes file = bytesOf("MZ pretend runtime \x14\x09 partial");
    const std::size_t runtimeSize = file.size();
    const Bytes m = markerBytes();
    file.insert(file.end(), m.begin(), m.end());
    const Bytes container = buildContainer(fullProject());
    file.insert(file.end(), container.begin(), container.end());
    const fs::path p = write("app.exe", file);
    ProjectSettings s;
    EXPECT_TRUE(findContainer(p, s));
    EXPECT_EQ(s, fullProject());
    std::uint64_t offset = 0;
    ReadError error;
    EXPECT_TRUE(loadContainer(p, s, &error, &offset));
    EXPECT_EQ(offset, runtimeSize + 8);
    // A runtime started from a folder with non-ASCII characters must still find its container.
    const fs::path wide = dir_ / pathFromWide(L"\u00e9t\u00e9-\u4e2d.exe");
    ASSERT_TRUE(writeWholeFile(wide, file));
    ProjectSettings t;
    EXPECT_TRUE(findContainer(wide, t));
    EXPECT_EQ(t, fullProject());
}

// Catches a signed application that no longer starts: a signature appended after the container
// (padding, then a certificate table that may hold any bytes, a marker and a second container
// among them) must not change what is read.
TEST_F(TempDir, WhatFollowsTheContainerIsIgnored) {
    Bytes file = bytesOf("MZ pretend runtime");
    const Bytes m = markerBytes();
    const Bytes container = buildContainer(fullProject());
    file.insert(file.end(), m.begin(), m.end());
    file.insert(file.end(), container.begin(), container.end());
    const std::size_t end = file.size();
    ProjectSettings other;
    other.title = L"not this one";
    const Bytes second = buildContainer(other);
    Bytes signature = {0, 0, 0, 0, 0, 0, 0};                                       // padding to 8 bytes
    signature.insert(signature.end(), {0x80, 0x05, 0, 0, 0x00, 0x02, 0x02, 0x00}); // WIN_CERTIFICATE
    signature.insert(signature.end(), m.begin(), m.end());
    signature.insert(signature.end(), second.begin(), second.end());
    signature.resize(signature.size() + 1000, 0x30);
    file.insert(file.end(), signature.begin(), signature.end());
    const fs::path p = write("signed.exe", file);
    ProjectSettings s;
    std::uint64_t offset = 0;
    ReadError error;
    ASSERT_TRUE(loadContainer(p, s, &error, &offset)) << error.what;
    EXPECT_EQ(s, fullProject());
    EXPECT_EQ(offset, end - container.size());
}

// Catches large items read from the wrong place of the file: a movie and library files at, just
// under and well over the size from which items are read from the file rather than copied from its
// mapping come back as written, beside the small items, in memory or left in the file (where a
// library file is unscrambled as it is written out, piece by piece, and stored again when the
// settings are written).
TEST_F(TempDir, LargeItemsReadFromTheFileMatchTheContainer) {
    ProjectSettings project = fullProject();
    auto patterned = [](std::size_t size, std::uint8_t seed) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 12));
        }
        return bytes;
    };
    project.forms[0].movie = scrambleMovie(testing::swfBytes(9, 300 * 1024));
    project.libraryFiles[L"at.bin"] = makeBlob(patterned(64 * 1024, 1));
    project.libraryFiles[L"under.bin"] = makeBlob(patterned(64 * 1024 - 1, 2));
    project.libraryFiles[L"over.bin"] = makeBlob(patterned(200 * 1024 + 5, 3));
    Bytes file = bytesOf("MZ pretend runtime");
    const Bytes m = markerBytes();
    file.insert(file.end(), m.begin(), m.end());
    const Bytes container = buildContainer(project);
    file.insert(file.end(), container.begin(), container.end());
    const fs::path p = write("large.exe", file);
    ProjectSettings s;
    ReadError error;
    ASSERT_TRUE(loadContainer(p, s, &error)) << error.what;
    EXPECT_EQ(s, project);
    // Left in the file, the movie reads the same; written again, the settings are the same
    // container.
    ASSERT_TRUE(loadContainer(p, s, &error, nullptr, LargeMovies::LeftInFile)) << error.what;
    ASSERT_TRUE(s.forms[0].largeMovie);
    EXPECT_TRUE(s.forms[0].movie.empty());
    EXPECT_EQ(s.forms[0].movieBytes(), project.forms[0].movieBytes());
    for (const auto& [name, left] :
         {std::pair{L"at.bin", true}, {L"over.bin", true}, {L"under.bin", false}, {L"readme.txt", false}}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(name)));
        const EmbeddedBlob& blob = s.libraryFiles.at(name);
        EXPECT_EQ(static_cast<bool>(blob.large), left);
        EXPECT_EQ(blob.stored.empty(), left);
        EXPECT_EQ(s.libraryFile(name), project.libraryFile(name));
        const fs::path out = dir_ / (std::wstring(name) + L".out");
        ASSERT_TRUE(s.writeLibraryFile(name, out));
        EXPECT_EQ(readWholeFile(out), project.libraryFile(name));
    }
    const fs::path nowhere = dir_ / "no-such-dir" / "over.bin";
    EXPECT_FALSE(s.writeLibraryFile(L"over.bin", nowhere));
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_FALSE(s.writeLibraryFile(L"missing", dir_ / "missing.out"));
    EXPECT_FALSE(fs::exists(dir_ / "missing.out"));
    EXPECT_EQ(buildContainer(s), container);
    s.forms[0].movie = project.forms[0].movie;
    s.forms[0].largeMovie.reset();
    for (auto& [name, blob] : s.libraryFiles) {
        if (blob.large) {
            blob.stored = project.libraryFiles.at(name).stored;
            blob.large.reset();
        }
    }
    EXPECT_EQ(s, project);
}

// Catches partly read data left behind for the fallback file, and failures reported as success.
TEST_F(TempDir, FailuresClearTheSettings) {
    const Bytes m = markerBytes();
    Bytes truncated = m;
    const Bytes container = buildContainer(fullProject());
    truncated.insert(truncated.end(), container.begin(), container.begin() + 200);
    struct Case {
        const char* what;
        fs::path path;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing file", dir_ / "nope.exe", "cannot open"},
        {"empty file", write("empty.exe", {}), "no container marker"},
        {"no marker", write("plain.exe", bytesOf("no marker here")), "no container marker"},
        {"truncated container", write("cut.exe", truncated), "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings s = fullProject();
        EXPECT_FALSE(findContainer(c.path, s));
        EXPECT_EQ(s, ProjectSettings{});
        ReadError error;
        EXPECT_FALSE(loadContainer(c.path, s, &error));
        EXPECT_NE(error.what.find(c.message), std::string::npos) << error.what;
    }
}

} // namespace
} // namespace vz::container
