// Reading the project container: the primitives (ContainerReader), the settings and form records,
// and findContainer, which locates the container after the marker in a file.
//
// Reading trusts nothing: a count or length larger than the bytes left fails at once without
// allocating; every failure records what failed and at which byte offset.
#pragma once

#include "container/project_settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace vz::container {

struct ReadError {
    std::string what;         // e.g. "form 1: movie: length 900 exceeds the 12 bytes left"
    std::uint64_t offset = 0; // byte offset in the file (or buffer) where the failing item starts
};

// Opens the file the container is read from as a source of its bytes; null when it cannot.
using FileOpener = std::function<SharedBytes()>;

// Where a large movie or library file read from a file is kept: in memory like every other item,
// or left in the file and read when the player reads it or the file is extracted. Only a file that
// cannot change while the project runs may keep them (the running executable: Windows refuses to
// write an image in use).
enum class LargeMovies { InMemory, LeftInFile };

class ContainerReader {
public:
    // `baseOffset` is the offset of data[0] in the file, used in error reports.
    explicit ContainerReader(std::span<const std::uint8_t> data, std::uint64_t baseOffset = 0) noexcept
        : data_(data), base_(baseOffset) {}

    bool readInt32(std::int32_t& out);
    bool readFlag(bool& out); // true only when the stored value is exactly 1
    bool readString(std::wstring& out);
    // n raw bytes (n <= 0 reads none).
    bool readBytes(std::int32_t n, Bytes& out);
    // int32 n, then n raw bytes; `noneWhenNegative` false makes a negative count fail.
    bool readCountedBytes(Bytes& out, bool noneWhenNegative = true);
    // A form's movie: int32 n, then n scrambled bytes, read into `stored`; or, when it is a large
    // item, the file is open and movies are left there (setLargeItemFile), left in the file as
    // `large` (`stored` empty).
    bool readMovie(Bytes& stored, SharedBytes& large);
    bool readBlob(EmbeddedBlob& out);
    // A blob of the library files: like a movie, a large one may be left in the file (out.large).
    bool readLibraryFile(EmbeddedBlob& out);
    bool readProtectedValue(ProtectedValue& out);
    bool readPackedImage(PackedImage& out);
    // A count of items that each take at least `minItemSize` bytes; c <= 0 gives 0.
    bool readCount(std::int32_t& out, std::size_t minItemSize);

    std::uint64_t offset() const noexcept { return base_ + pos_; }
    std::size_t remaining() const noexcept { return data_.size() - pos_; }
    const ReadError& error() const noexcept { return error_; }

    // Raw byte items of at least `threshold` bytes come from the file instead of the data: they
    // are read straight into their buffers, or, a form's movie or a library file with LeftInFile,
    // stay in the file (readMovie, readLibraryFile). The data's pages of a large item are then
    // never touched, so a mapped file does not hold them in memory. The file is opened for the
    // first large item; when it cannot be, items come from the data after all. The data still
    // bounds every item.
    void setLargeItemFile(FileOpener open, std::size_t threshold, LargeMovies movies) {
        openFile_ = std::move(open);
        largeItemThreshold_ = threshold;
        largeMovies_ = movies;
    }

    // Names the item being read, for error reports ("title", "form 2: movie").
    void setField(std::string field) { field_ = std::move(field); }
    const std::string& field() const noexcept { return field_; }

    // Records a failure at `at` (a file offset) unless one is recorded already; returns false.
    bool fail(const std::string& what, std::uint64_t at);

private:
    bool take(std::size_t n, const std::uint8_t*& out, std::uint64_t itemStart);
    // int32 n, then n bytes scrambled with `addend`: into `stored`, or left in the file (`large`).
    bool readLeavable(Bytes& stored, SharedBytes& large, std::uint32_t addend);
    // The file to read an item of n bytes from; null when it comes from the data.
    const SharedBytes& largeItemFile(std::size_t n);

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::uint64_t base_ = 0;
    std::string field_;
    FileOpener openFile_;
    SharedBytes file_;
    bool fileOpened_ = false;
    std::size_t largeItemThreshold_ = 0;
    LargeMovies largeMovies_ = LargeMovies::InMemory;
    ReadError error_;
    bool failed_ = false;
};

// Reads one form record / the whole settings record. On failure the output holds partial data
// that callers must discard; the reader's error() says what and where.
bool readFormRecord(ContainerReader& reader, FormRecord& form);
bool readProjectSettings(ContainerReader& reader, ProjectSettings& settings);

// Settings from a buffer holding a container. On failure `settings` is cleared.
bool parseContainer(std::span<const std::uint8_t> bytes, ProjectSettings& settings,
                    ReadError* error = nullptr, std::uint64_t baseOffset = 0);

// Opens the file, finds the first marker, reads the settings that follow. On any failure the
// settings are cleared (so a fallback file is read into an empty record) and `error` says why.
// `containerOffset` receives the offset of the first byte after the marker. `movies` says where
// a large movie or library file is kept (see LargeMovies).
bool loadContainer(const std::filesystem::path& path, ProjectSettings& settings, ReadError* error = nullptr,
                   std::uint64_t* containerOffset = nullptr, LargeMovies movies = LargeMovies::InMemory);

// The runtime's entry: true when the file holds a marker followed by a readable container.
bool findContainer(const std::filesystem::path& path, ProjectSettings& settings,
                   LargeMovies movies = LargeMovies::InMemory);

} // namespace vz::container
