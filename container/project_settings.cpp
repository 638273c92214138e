/*
 * Turns the scrambled or enciphered contents of the project records into usable bytes and text, on
 * demand. Lookups by name find a table entry, which then decodes itself; images go through
 * PackedImage::unpack with the addend of their block kind. Large movies and library files take a
 * separate path, read from their byte source without the unscrambling step applied to stored
 * bytes.
 */
#include "container/project_settings.h"

#include "container/scramble.h"
#include "container/value_cipher.h"
#include "platform/read_file.h"

#include <zlib.h>

#include <new>

namespace vz::container {
namespace {

// zlib cannot expand data by more than about 1032:1; a larger claimed size is refused before any
// allocation so a forged size cannot exhaust memory.
constexpr std::uint64_t kMaxInflateRatio = 1032;

std::optional<Bytes> lookupBlob(const BlobTable& table, const std::wstring& name) {
    const auto it = table.find(name);
    if (it == table.end()) {
        return std::nullopt;
    }
    // A large entry has nothing in its stored bytes, so this test must come before contents().
    if (it->second.large) {
        return readAllBytes(*it->second.large);
    }
    return it->second.contents();
}

std::optional<std::wstring> lookupValue(const ValueTable& table, const std::wstring& name) {
    const auto it = table.find(name);
    if (it == table.end()) {
        return std::nullopt;
    }
    return it->second.text();
}

} // namespace

std::optional<Bytes> PackedImage::unpack(std::uint32_t addend) const {
    if (stored.empty() || unpackedSize <= 0) {
        return std::nullopt;
    }
    const auto want = static_cast<std::uint64_t>(unpackedSize);
    // For 10 stored bytes the limit is 10 * 1032 + 64 = 10384, so a claimed size of 10385 is
    // refused. The 64 leaves slack for tiny streams.
    if (want > stored.size() * kMaxInflateRatio + 64) {
        return std::nullopt;
    }
    try {
        // Scrambling is the outer layer, so it has to come off before zlib sees the stream.
        const Bytes plain = movieScramble(stored, addend);
        Bytes out(static_cast<std::size_t>(want));
        uLongf produced = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &produced, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) {
            return std::nullopt;
        }
        // uncompress sets produced to the real length, which can be below the claimed size; the
        // unused tail is cut off here.
        out.resize(produced);
        return out;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

Bytes EmbeddedBlob::contents() const {
    return movieScramble(stored, addendOf(BlockKind::Blob));
}

Bytes EmbeddedBlob::takeContents() noexcept {
    Bytes bytes = std::move(stored);
    // A moved-from vector has no guaranteed contents, so clear() makes the blob reliably empty.
    stored.clear();
    movieScrambleInPlace(bytes, addendOf(BlockKind::Blob));
    return bytes;
}

std::wstring ProtectedValue::text() const {
    return decipherText(cipher);
}

ProtectedValue ProtectedValue::fromText(std::wstring_view plain) {
    return ProtectedValue{encipherText(plain)};
}

Bytes FormRecord::movieBytes() const {
    if (largeMovie) {
        // A failed read becomes an empty result, which callers cannot tell from an empty movie.
        return readAllBytes(*largeMovie).value_or(Bytes());
    }
    return movieScramble(movie, addendOf(BlockKind::Movie));
}

SharedBytes FormRecord::takeMovie() noexcept {
    if (largeMovie) {
        return std::move(largeMovie);
    }
    Bytes bytes = std::move(movie);
    movie.clear();
    movieScrambleInPlace(bytes, addendOf(BlockKind::Movie));
    // The in-memory movie is wrapped as a byte source, so the caller handles both kinds of movie
    // alike.
    return bytesInMemory(std::move(bytes));
}

std::optional<std::uint8_t> FormRecord::movieVersion() const {
    if (largeMovie) {
        return byteAt(*largeMovie, 3);
    }
    if (movie.size() < 4) {
        return std::nullopt;
    }
    // Unmasks a single byte instead of copying the movie. The mask depends on the position and the
    // total length, so the full size is passed.
    return static_cast<std::uint8_t>(movie[3] ^ movieMaskByte(3, movie.size(), addendOf(BlockKind::Movie)));
}

bool FormRecord::setMovieVersion(std::uint8_t version) {
    if (largeMovie) {
        std::optional<Bytes> plain = readAllBytes(*largeMovie);
        if (!plain) {
            return false;
        }
        // The same operation scrambles and unscrambles; here it puts plain bytes into the form
        // that movie must hold.
        movieScrambleInPlace(*plain, addendOf(BlockKind::Movie));
        movie = std::move(*plain);
        // The other methods test largeMovie first, so it must be dropped for them to see the
        // edited copy. A large movie under 4 bytes is still moved into memory before the false
        // return.
        largeMovie.reset();
    }
    if (movie.size() < 4) {
        return false;
    }
    // XOR with the mask cancels on reading: with mask 0x5A, version 9 is stored as 0x53, and 0x53
    // ^ 0x5A gives 9 again. The length stays the same, so the other bytes remain valid.
    movie[3] =
        static_cast<std::uint8_t>(version ^ movieMaskByte(3, movie.size(), addendOf(BlockKind::Movie)));
    return true;
}

std::optional<Bytes> FormRecord::maskImageBytes() const {
    return maskImage.unpack(addendOf(BlockKind::Movie));
}

std::wstring FormRecord::scaleText() const {
    // showAllScaling counts only while scaling is on; alone it still yields NoScale.
    if (scaling && showAllScaling) {
        return L"ShowAll";
    }
    return scaling ? L"ExactFit" : L"NoScale";
}

std::vector<Bytes> ProjectSettings::pluginModuleFiles() const {
    std::vector<Bytes> files;
    files.reserve(pluginModules.size());
    for (const auto& blob : pluginModules) {
        files.push_back(blob.contents());
    }
    return files;
}

std::optional<Bytes> ProjectSettings::splashImageBytes() const {
    return splashImage.unpack(addendOf(BlockKind::Splash));
}

std::optional<Bytes> ProjectSettings::trayIconImageBytes() const {
    return trayIconImage.unpack(addendOf(BlockKind::TrayIcon));
}

std::optional<std::wstring> ProjectSettings::secureVariable(const std::wstring& name) const {
    return lookupValue(secureVariables, name);
}

std::optional<std::wstring> ProjectSettings::globalVariable(const std::wstring& name) const {
    return lookupValue(globalVariables, name);
}

std::optional<Bytes> ProjectSettings::libraryFile(const std::wstring& name) const {
    return lookupBlob(libraryFiles, name);
}

bool ProjectSettings::writeLibraryFile(const std::wstring& name, const std::filesystem::path& path) const {
    const auto it = libraryFiles.find(name);
    if (it == libraryFiles.end()) {
        return false;
    }
    if (it->second.large) {
        return writeFileFrom(path, *it->second.large);
    }
    try {
        // contents() makes a full unscrambled copy, so running out of memory is reported as a
        // failed write.
        return writeWholeFile(path, it->second.contents());
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace vz::container
