/*
 * Turns a container held in a larger file into ProjectSettings. The loader finds where the
 * container starts and gives a ContainerReader the bytes from there on; the layout functions then
 * pull each field through ReaderIo, which names the field and calls the matching read. All reads
 * share one position that moves forward, so fields must be read in the order they are stored. The
 * first failure is kept with its field name and offset, and false travels back up to parseWith,
 * which empties the settings. Large items can come through a separate opening of the file,
 * addressed by the same offsets.
 */
#include "container/container_reader.h"

#include "container/marker.h"
#include "container/record_layout.h"
#include "container/scramble.h"
#include "container/unscrambled_block.h"
#include "container/value_cipher.h"
#include "platform/mapped_file.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"

#include <new>

namespace vz::container {
namespace {

std::string describeLength(std::int64_t n, std::size_t left) {
    return "length " + std::to_string(n) + " exceeds the " + std::to_string(left) + " bytes left";
}

} // namespace

// Keeps only the first failure, since a later one is usually a consequence of it. The result is
// false in either case, so a read can end with `return fail(...)`.
bool ContainerReader::fail(const std::string& what, std::uint64_t at) {
    if (!failed_) {
        failed_ = true;
        error_.what = field_.empty() ? what : field_ + ": " + what;
        error_.offset = at;
    }
    return false;
}

// Gives a pointer into the reader's own data, not a copy, and moves the position only on success.
// `itemStart` is used for the error alone: callers pass the place where the item began, which may
// lie before its length prefix.
bool ContainerReader::take(std::size_t n, const std::uint8_t*& out, std::uint64_t itemStart) {
    if (n > remaining()) {
        if (n <= 8) {
            return fail("unexpected end of data (" + std::to_string(n) + " bytes needed, " +
                            std::to_string(remaining()) + " left)",
                        itemStart);
        }
        return fail(describeLength(static_cast<std::int64_t>(n), remaining()), itemStart);
    }
    out = data_.data() + pos_;
    pos_ += n;
    return true;
}

// Four bytes, lowest first: 2C 01 00 00 gives 300. The shifts are done unsigned because p[3] << 24
// as a signed int could overflow when the top bit is set.
bool ContainerReader::readInt32(std::int32_t& out) {
    const std::uint8_t* p = nullptr;
    if (!take(4, p, offset())) {
        return false;
    }
    out = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
    return true;
}

// Takes four bytes like any int32. Only the value 1 is true; 0, 2 and -1 all read as false without
// an error.
bool ContainerReader::readFlag(bool& out) {
    std::int32_t v = 0;
    if (!readInt32(v)) {
        return false;
    }
    out = v == 1;
    return true;
}

// The length counts UTF-8 bytes, not characters, and zero or a negative length gives the empty
// text. Errors point at the length prefix, because `start` is taken before it is read.
bool ContainerReader::readString(std::wstring& out) {
    const std::uint64_t start = offset();
    std::int32_t n = 0;
    if (!readInt32(n)) {
        return false;
    }
    out.clear();
    if (n <= 0) {
        return true;
    }
    const std::uint8_t* p = nullptr;
    if (!take(static_cast<std::size_t>(n), p, start)) {
        return false;
    }
    // Copied first because stringScramble works in place and the reader's data is const.
    std::vector<std::uint8_t> bytes(p, p + n);
    stringScramble(bytes);
    auto text = utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!text) {
        return fail("text is not valid UTF-8", start);
    }
    out = std::move(*text);
    return true;
}

// The caller has already read the length; zero or less gives no bytes and is not an error. take()
// runs before anything is allocated, so a corrupt length cannot ask for more memory than there is
// data left.
bool ContainerReader::readBytes(std::int32_t n, Bytes& out) {
    out.clear();
    if (n <= 0) {
        return true;
    }
    const std::uint64_t start = offset();
    const std::uint8_t* p = nullptr;
    if (!take(static_cast<std::size_t>(n), p, start)) {
        return false;
    }
    // take() has already moved the position past the item, so only the source of the bytes differs
    // here. `start` serves as a position in the file, which holds only if the reader's base offset
    // is the file offset of its first byte.
    if (const SharedBytes& file = largeItemFile(static_cast<std::size_t>(n))) {
        out.resize(static_cast<std::size_t>(n));
        if (!file->read(start, out)) {
            out.clear();
            return fail("cannot read " + std::to_string(n) + " bytes from the file", start);
        }
        return true;
    }
    out.assign(p, p + n);
    return true;
}

// Null means "copy from the reader's data": no opener was set, the item is below the threshold, or
// the opener gave nothing. The static empty value lets a reference be returned in the first two
// cases.
const SharedBytes& ContainerReader::largeItemFile(std::size_t n) {
    static const SharedBytes none;
    if (!openFile_ || n < largeItemThreshold_) {
        return none;
    }
    if (!fileOpened_) {
        // Set before the call, so the opener runs at most once per reader; a null result is
        // remembered and not tried again.
        fileOpened_ = true;
        file_ = openFile_();
    }
    return file_;
}

bool ContainerReader::readCountedBytes(Bytes& out, bool noneWhenNegative) {
    const std::uint64_t start = offset();
    std::int32_t n = 0;
    if (!readInt32(n)) {
        return false;
    }
    if (n < 0 && !noneWhenNegative) {
        return fail("negative length " + std::to_string(n), start);
    }
    // take() would catch this too, but readBytes would report the offset after the length; checked
    // here, the error points at the length itself.
    if (n > 0 && static_cast<std::size_t>(n) > remaining()) {
        return fail(describeLength(n, remaining()), start);
    }
    return readBytes(n, out);
}

bool ContainerReader::readMovie(Bytes& stored, SharedBytes& large) {
    return readLeavable(stored, large, addendOf(BlockKind::Movie));
}

bool ContainerReader::readLibraryFile(EmbeddedBlob& out) {
    return readInt32(out.header) && readLeavable(out.stored, out.large, addendOf(BlockKind::Blob));
}

// On success the item is in one place only: `large` when it was left in the file, otherwise
// `stored`, with `large` null. The addend goes to the left-in-file form alone; `stored` gets the
// bytes exactly as they are in the container.
bool ContainerReader::readLeavable(Bytes& stored, SharedBytes& large, std::uint32_t addend) {
    stored.clear();
    large.reset();
    const std::uint64_t start = offset();
    std::int32_t n = 0;
    if (!readInt32(n)) {
        return false;
    }
    if (n > 0 && static_cast<std::size_t>(n) > remaining()) {
        return fail(describeLength(n, remaining()), start);
    }
    const SharedBytes file = n > 0 && largeMovies_ == LargeMovies::LeftInFile
                                 ? largeItemFile(static_cast<std::size_t>(n))
                                 : SharedBytes();
    if (!file) {
        return readBytes(n, stored);
    }
    const std::uint64_t at = offset();
    const auto size = static_cast<std::uint64_t>(n);
    // The check against remaining() covers the reader's data only. The file was opened separately,
    // so its own size is compared as well.
    if (!rangeFits(at, size, file->size())) {
        return fail("cannot read " + std::to_string(n) + " bytes from the file", at);
    }
    large = unscrambledBlock(file, at, size, addend);
    if (!large) {
        return fail("out of memory", at);
    }
    // take() was not called on this path, so the position has to be moved by hand or the next
    // field would be read from inside this item.
    pos_ += static_cast<std::size_t>(n);
    return true;
}

bool ContainerReader::readBlob(EmbeddedBlob& out) {
    return readInt32(out.header) && readCountedBytes(out.stored);
}

// Whichever way the value is stored, `out.cipher` ends up holding ciphertext: kind 1 already is,
// and any other kind is read as a plain string and enciphered here.
bool ContainerReader::readProtectedValue(ProtectedValue& out) {
    std::int32_t kind = 0;
    if (!readInt32(kind)) {
        return false;
    }
    if (kind == 1) {
        // Ciphertext as stored; a length that is not a multiple of 8 reads as empty text later.
        return readCountedBytes(out.cipher);
    }
    std::wstring plain;
    if (!readString(plain)) {
        return false;
    }
    out.cipher = encipherText(plain);
    return true;
}

// readCountedBytes does not fit here, because the unpacked size stands between the length and the
// bytes it counts.
bool ContainerReader::readPackedImage(PackedImage& out) {
    const std::uint64_t start = offset();
    std::int32_t n = 0;
    if (!readInt32(n) || !readInt32(out.unpackedSize)) {
        return false;
    }
    if (n > 0 && static_cast<std::size_t>(n) > remaining()) {
        return fail(describeLength(n, remaining()), start);
    }
    return readBytes(n, out.stored);
}

// `minItemSize` is the fewest bytes one item can take and must not be zero. With 100 bytes left
// and a minimum of 8, 12 items pass and 13 fail, so a corrupt count is refused before any item is
// read. Dividing avoids the overflow that count times size could give. A negative count becomes 0.
bool ContainerReader::readCount(std::int32_t& out, std::size_t minItemSize) {
    const std::uint64_t start = offset();
    if (!readInt32(out)) {
        return false;
    }
    if (out <= 0) {
        out = 0;
        return true;
    }
    if (static_cast<std::size_t>(out) > remaining() / minItemSize) {
        return fail("count " + std::to_string(out) + " is more than the " + std::to_string(remaining()) +
                        " bytes left can hold",
                    start);
    }
    return true;
}

namespace {

// The reader's side of the record layouts: each field read with ContainerReader, named in errors
// after the field, prefixed with the repeated item it belongs to ("form 2: title").
class ReaderIo {
public:
    ReaderIo(ContainerReader& reader, std::string prefix) : r_(reader), prefix_(std::move(prefix)) {}

    bool int32(const char* name, std::int32_t& out) { return named(name).readInt32(out); }
    bool flag(const char* name, bool& out) { return named(name).readFlag(out); }
    bool string(const char* name, std::wstring& out) { return named(name).readString(out); }
    bool countedBytes(const char* name, Bytes& out) { return named(name).readCountedBytes(out); }
    bool movie(const char* name, Bytes& stored, SharedBytes& large) {
        return named(name).readMovie(stored, large);
    }
    bool nonNegativeCountedBytes(const char* name, Bytes& out) {
        return named(name).readCountedBytes(out, /*noneWhenNegative=*/false);
    }
    bool blob(const char* name, EmbeddedBlob& out) { return named(name).readBlob(out); }
    bool libraryFile(const char* name, EmbeddedBlob& out) { return named(name).readLibraryFile(out); }
    bool value(const char* name, ProtectedValue& out) { return named(name).readProtectedValue(out); }
    bool packedImage(const char* name, PackedImage& out) { return named(name).readPackedImage(out); }

    // Appends to `items` without clearing it, so the record must start out empty. An item that
    // fails partway is not added.
    template <typename T, typename ReadItem>
    bool list(const char* name, const char* itemLabel, std::size_t minItemSize, std::vector<T>& items,
              ReadItem readItem) {
        std::int32_t count = 0;
        if (!named(name).readCount(count, minItemSize)) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            ItemPrefix item(*this, itemLabel, i);
            T value{};
            if (!readItem(*this, value)) {
                return false;
            }
            items.push_back(std::move(value));
        }
        return true;
    }

    template <typename T, typename ReadItem>
    bool table(const char* name, const char* itemLabel, std::size_t minItemSize,
               std::map<std::wstring, T>& table, ReadItem readItem) {
        std::int32_t count = 0;
        if (!named(name).readCount(count, minItemSize)) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            ItemPrefix item(*this, itemLabel, i);
            std::wstring key;
            T value{};
            // The empty name makes an error in the key carry the item's prefix alone, such as
            // "form 2".
            if (!string("", key) || !readItem(*this, value)) {
                return false;
            }
            table.insert_or_assign(std::move(key), std::move(value)); // a later pair replaces an earlier one
        }
        return true;
    }

private:
    // Names the repeated item (counted from 1) for the fields read inside it.
    class ItemPrefix {
    public:
        // `saved_` copies the old prefix before the body replaces it, and the destructor puts it
        // back, on early returns too. Nested lists therefore build up: inside "form 2", the first
        // item labelled "control" becomes "form 2: control 1".
        ItemPrefix(ReaderIo& io, const char* label, std::int32_t index) : io_(io), saved_(io.prefix_) {
            io.prefix_ = io.composed(label) + " " + std::to_string(index + 1);
        }
        ~ItemPrefix() { io_.prefix_ = std::move(saved_); }
        ItemPrefix(const ItemPrefix&) = delete;
        ItemPrefix& operator=(const ItemPrefix&) = delete;

    private:
        ReaderIo& io_;
        std::string saved_;
    };

    std::string composed(const char* name) const {
        if (prefix_.empty()) {
            return name;
        }
        return *name ? prefix_ + ": " + name : prefix_;
    }
    // The name must be set before the read starts, since fail() takes whatever field is current.
    ContainerReader& named(const char* name) {
        r_.setField(composed(name));
        return r_;
    }

    ContainerReader& r_;
    std::string prefix_;
};

} // namespace

bool readFormRecord(ContainerReader& r, FormRecord& f) {
    f = FormRecord{};
    // The caller's field (a form's own label) names the record's fields in errors.
    const std::string label = r.field();
    ReaderIo io(r, label);
    if (!formRecordLayout(io, f)) {
        return false;
    }
    // The reads inside the record changed the field, so the caller's label is put back. After a
    // failure this is not needed: the error already holds its text.
    r.setField(label);
    return true;
}

bool readProjectSettings(ContainerReader& r, ProjectSettings& s) {
    s.clear();
    ReaderIo io(r, {});
    if (!settingsLayout(io, s)) {
        return false;
    }
    r.setField({});
    return true;
}

namespace {

// Items this large are read from the file (a movie is left there) rather than copied out of its
// mapping.
constexpr std::size_t kLargeItemThreshold = 64 * 1024;

// Allocation failures anywhere in the layout end here as an ordinary read error. On failure the
// settings are emptied, so callers do not see a half-read project; on success `error` is left
// untouched.
bool parseWith(ContainerReader& reader, ProjectSettings& settings, ReadError* error) {
    bool ok = false;
    try {
        ok = readProjectSettings(reader, settings);
    } catch (const std::bad_alloc&) {
        reader.fail("out of memory", reader.offset());
    }
    if (!ok) {
        settings.clear();
        if (error != nullptr) {
            *error = reader.error();
        }
    }
    return ok;
}

} // namespace

// `baseOffset` is added to reported positions, so that errors can give offsets in the file instead
// of in `bytes`. No large-item file is set here, so every item is copied into memory.
bool parseContainer(std::span<const std::uint8_t> bytes, ProjectSettings& settings, ReadError* error,
                    std::uint64_t baseOffset) {
    ContainerReader reader(bytes, baseOffset);
    return parseWith(reader, settings, error);
}

bool loadContainer(const std::filesystem::path& path, ProjectSettings& settings, ReadError* error,
                   std::uint64_t* containerOffset, LargeMovies movies) {
    settings.clear();
    auto report = [&](std::string what, std::uint64_t at) {
        if (error != nullptr) {
            *error = ReadError{std::move(what), at};
        }
        return false;
    };
    // Mapped, the file is searched and read in place: no copy of the executable, and pages before
    // the marker are touched once by the search. A file that cannot be mapped is read as a stream.
    if (std::optional<MappedFile> mapped = MappedFile::open(path)) {
        const std::span<const std::uint8_t> whole = mapped->bytes();
        const auto start = findMarker(whole);
        if (!start) {
            return report("no container marker in the file", 0);
        }
        // Written before parsing, so the caller learns where the container starts even if reading
        // it then fails.
        if (containerOffset != nullptr) {
            *containerOffset = *start;
        }
        ContainerReader reader(whole.subspan(*start), *start);
        // Large items are read from the file, or left there: copied out of the mapping, their
        // pages would stay in memory until the mapping goes. One reference to the path: kept in
        // the function object without an allocation.
        reader.setLargeItemFile([&path] { return bytesOfFile(path); }, kLargeItemThreshold, movies);
        return parseWith(reader, settings, error);
    }
    FileHandle file = openFile(path, "rb");
    if (!file) {
        return report("cannot open the file", 0);
    }
    // The search reads large blocks itself; stdio's own buffer would only add a copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const auto start = findMarker(file.get());
    if (!start) {
        return report("no container marker in the file", 0);
    }
    if (containerOffset != nullptr) {
        *containerOffset = *start;
    }
    if (!seekFile(file.get(), 0, SEEK_END)) {
        return report("cannot measure the file", *start);
    }
    const std::int64_t size = tellFile(file.get());
    // A size below the start would wrap around in the unsigned subtraction that follows.
    if (size < 0 || static_cast<std::uint64_t>(size) < *start ||
        !seekFile(file.get(), static_cast<std::int64_t>(*start), SEEK_SET)) {
        return report("cannot measure the file", *start);
    }
    const std::uint64_t length = static_cast<std::uint64_t>(size) - *start;
    // Also keeps the cast to size_t from cutting the length short where size_t has 32 bits.
    if (length > SIZE_MAX / 2) {
        return report("container too large", *start);
    }
    Bytes bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return report("out of memory", *start);
    }
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return report("short read", *start);
    }
    // The whole container is in memory by now, so the file is closed before parsing.
    file.reset();
    // This route has no opener for large items, so movies arrive in their `stored` bytes whatever
    // `movies` asks for.
    return parseContainer(bytes, settings, error, *start);
}

// For callers that need only success or failure; both optional outputs may be null.
bool findContainer(const std::filesystem::path& path, ProjectSettings& settings, LargeMovies movies) {
    return loadContainer(path, settings, nullptr, nullptr, movies);
}

} // namespace vz::container
