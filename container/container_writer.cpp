/*
 * Turns settings and form records into container bytes. writeProjectSettings and writeFormRecord
 * wrap a ContainerWriter in a WriterIo and pass it to the record layouts, which call back one
 * WriterIo method per field; every call appends to the writer's one buffer, so the order of calls
 * is the stored order. A false from a WriterIo method means a movie or library file could not be
 * read back. The functions at the end turn plain bytes into the scrambled or packed forms that the
 * records hold.
 */
#include "container/container_writer.h"

#include "container/record_layout.h"
#include "container/scramble.h"
#include "container/value_cipher.h"
#include "platform/text_conversion.h"

#include <zlib.h>

#include <algorithm>

namespace vz::container {

// Little-endian whatever the host's byte order. Going through the unsigned type keeps the bit
// pattern of negative values: -2 is stored as FE FF FF FF.
void ContainerWriter::writeInt32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    out_.push_back(static_cast<std::uint8_t>(u));
    out_.push_back(static_cast<std::uint8_t>(u >> 8));
    out_.push_back(static_cast<std::uint8_t>(u >> 16));
    out_.push_back(static_cast<std::uint8_t>(u >> 24));
}

// Scrambles a copy, since the caller's bytes are const. The length in front is that of the
// scrambled bytes that follow.
void ContainerWriter::writeStringBytes(std::span<const std::uint8_t> utf8) {
    Bytes bytes(utf8.begin(), utf8.end());
    stringScramble(bytes);
    writeInt32(static_cast<std::int32_t>(bytes.size()));
    writeBytes(bytes);
}

// The stored length counts UTF-8 bytes, not wide characters: the single character U+00E9 is stored
// with length 2.
void ContainerWriter::writeString(std::wstring_view text) {
    const std::string utf8 = wideToUtf8(text);
    writeStringBytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
}

void ContainerWriter::writeBytes(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void ContainerWriter::writeCountedBytes(std::span<const std::uint8_t> bytes) {
    writeInt32(static_cast<std::int32_t>(bytes.size()));
    writeBytes(bytes);
}

void ContainerWriter::writeBlob(const EmbeddedBlob& blob) {
    writeInt32(blob.header);
    writeCountedBytes(blob.stored);
}

// The leading int32 tells a reader which shape follows: a scrambled string after 0, counted bytes
// after 1. The cipher bytes are copied as the value holds them; nothing is enciphered here.
void ContainerWriter::writeProtectedValue(const ProtectedValue& value, ValueStorage storage) {
    if (storage == ValueStorage::Plain) {
        writeInt32(0);
        writeString(value.text());
        return;
    }
    writeInt32(1);
    writeCountedBytes(value.cipher);
}

// Both sizes come before the bytes, so writeCountedBytes does not fit: 40 packed bytes that unpack
// to 100 are stored as 40, 100, then the 40 bytes.
void ContainerWriter::writePackedImage(const PackedImage& image) {
    writeInt32(static_cast<std::int32_t>(image.stored.size()));
    writeInt32(image.unpackedSize);
    writeBytes(image.stored);
}

namespace {

// The writer's side of the record layouts: every field stored as it is; names are not needed.
class WriterIo {
public:
    // Holds the writer by reference, so the writer must outlive this object; the bytes stay in the
    // writer afterwards.
    WriterIo(ContainerWriter& writer, ValueStorage storage) : w_(writer), storage_(storage) {}

    // The bool is the layout's signal to go on. Appending a plain field has no failure to report,
    // so it is true here and in the similar methods below.
    bool int32(const char*, std::int32_t value) {
        w_.writeInt32(value);
        return true;
    }
    bool flag(const char*, bool value) {
        w_.writeFlag(value);
        return true;
    }
    bool string(const char*, const std::wstring& text) {
        w_.writeString(text);
        return true;
    }
    bool countedBytes(const char*, const Bytes& bytes) {
        w_.writeCountedBytes(bytes);
        return true;
    }
    // The count comes from a size, so no "none" marker is ever written and the ordinary form
    // serves.
    bool nonNegativeCountedBytes(const char* name, const Bytes& bytes) { return countedBytes(name, bytes); }
    // A movie left in the file it was read from is stored scrambled again.
    bool movie(const char* name, const Bytes& stored, const SharedBytes& large) {
        // Without a source in `large`, the movie is in `stored`, already scrambled, and must not
        // be scrambled a second time.
        if (!large) {
            return countedBytes(name, stored);
        }
        // Takes the whole movie into memory. A failure returns before the count is written, so the
        // output ends cleanly after the previous field.
        std::optional<Bytes> plain = readAllBytes(*large);
        if (!plain) {
            return false;
        }
        // The same addend as in scrambleMovie, so a movie is stored alike wherever it was kept.
        movieScrambleInPlace(*plain, addendOf(BlockKind::Movie));
        return countedBytes(name, *plain);
    }
    bool blob(const char*, const EmbeddedBlob& blob) {
        w_.writeBlob(blob);
        return true;
    }
    // A library file left in the file it was read from is stored scrambled again.
    bool libraryFile(const char* name, const EmbeddedBlob& blob) {
        if (!blob.large) {
            // The parameter hides the method of the same name, hence the explicit this.
            return this->blob(name, blob);
        }
        std::optional<Bytes> plain = readAllBytes(*blob.large);
        if (!plain) {
            return false;
        }
        // Library files use the Blob addend, as makeBlob does, not the Movie one. The header is
        // written only now, after the read has succeeded, so a failure leaves no half item.
        movieScrambleInPlace(*plain, addendOf(BlockKind::Blob));
        w_.writeInt32(blob.header);
        w_.writeCountedBytes(*plain);
        return true;
    }
    bool value(const char*, const ProtectedValue& value) {
        w_.writeProtectedValue(value, storage_);
        return true;
    }
    bool packedImage(const char*, const PackedImage& image) {
        w_.writePackedImage(image);
        return true;
    }

    // The names and the minimum size are ignored when writing. The count goes out first, so if an
    // item fails, it promises more items than follow and the bytes must be discarded.
    template <typename T, typename WriteItem>
    bool list(const char*, const char*, std::size_t, const std::vector<T>& items, WriteItem writeItem) {
        w_.writeInt32(static_cast<std::int32_t>(items.size()));
        for (const T& item : items) {
            if (!writeItem(*this, item)) {
                return false;
            }
        }
        return true;
    }

    // Each row is its name, then its item. The map iterates in key order, so rows are stored
    // sorted by name, not in the order they were added.
    template <typename T, typename WriteItem>
    bool table(const char*, const char*, std::size_t, const std::map<std::wstring, T>& table,
               WriteItem writeItem) {
        w_.writeInt32(static_cast<std::int32_t>(table.size()));
        for (const auto& [name, item] : table) {
            w_.writeString(name);
            if (!writeItem(*this, item)) {
                return false;
            }
        }
        return true;
    }

private:
    ContainerWriter& w_;
    ValueStorage storage_;
};

} // namespace

bool writeFormRecord(ContainerWriter& w, const FormRecord& f) {
    WriterIo io(w, ValueStorage::Enciphered); // a form record holds no values
    return formRecordLayout(io, f);
}

bool writeProjectSettings(ContainerWriter& w, const ProjectSettings& s, ValueStorage storage) {
    WriterIo io(w, storage);
    return settingsLayout(io, s);
}

Bytes buildContainer(const ProjectSettings& settings, ValueStorage storage) {
    ContainerWriter writer;
    // The partial bytes are dropped with the local writer, so a caller gets a whole container or
    // an empty one.
    if (!writeProjectSettings(writer, settings, storage)) {
        return {};
    }
    return writer.take();
}

Bytes scrambleMovie(std::span<const std::uint8_t> plain) {
    return movieScramble(plain, addendOf(BlockKind::Movie));
}

// The header stays outside the scramble, and the null source marks the blob as held in memory.
EmbeddedBlob makeBlob(std::span<const std::uint8_t> plain, std::int32_t header) {
    return EmbeddedBlob{header, movieScramble(plain, addendOf(BlockKind::Blob)), nullptr};
}

std::optional<PackedImage> packImage(std::span<const std::uint8_t> plain, std::uint32_t addend) {
    // zlib would turn empty input into a short but non-empty stream, which would no longer read as
    // an absent image.
    if (plain.empty()) {
        return PackedImage{};
    }
    // compressBound gives the worst-case size, so the buffer is large enough for any input. `size`
    // is the capacity going into compress2 and the real length coming out, which the resize below
    // trims to.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
        return std::nullopt;
    }
    packed.resize(size);
    // Scrambling comes after compression, so reading must unscramble first and then unpack.
    movieScrambleInPlace(packed, addend);
    return PackedImage{std::move(packed), static_cast<std::int32_t>(plain.size())};
}

} // namespace vz::container
