#include "container/container_reader.h"

#include "container/marker.h"
#include "container/scramble.h"
#include "container/value_cipher.h"
#include "platform/read_file.h"
#include "platform/text_conversion.h"

#include <new>

namespace vz::container {
namespace {

// Smallest stored size of the repeated items, used to refuse counts the bytes left cannot hold.
constexpr std::size_t kMinFormRecordSize = 112; // rows 1 to 19, present in every version
constexpr std::size_t kMinBlobSize = 8;
constexpr std::size_t kMinValueSize = 8;
constexpr std::size_t kMinNamedItemSize = 4 + 8; // a name, then a value or a blob

std::string describeLength(std::int64_t n, std::size_t left) {
    return "length " + std::to_string(n) + " exceeds the " + std::to_string(left) + " bytes left";
}

} // namespace

bool ContainerReader::fail(const std::string& what, std::uint64_t at) {
    if (!failed_) {
        failed_ = true;
        error_.what = field_.empty() ? what : field_ + ": " + what;
        error_.offset = at;
    }
    return false;
}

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

bool ContainerReader::readFlag(bool& out) {
    std::int32_t v = 0;
    if (!readInt32(v)) {
        return false;
    }
    out = v == 1;
    return true;
}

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
    std::vector<std::uint8_t> bytes(p, p + n);
    stringScramble(bytes);
    auto text = utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!text) {
        return fail("text is not valid UTF-8", start);
    }
    out = std::move(*text);
    return true;
}

bool ContainerReader::readBytes(std::int32_t n, Bytes& out) {
    out.clear();
    if (n <= 0) {
        return true;
    }
    const std::uint8_t* p = nullptr;
    if (!take(static_cast<std::size_t>(n), p, offset())) {
        return false;
    }
    out.assign(p, p + n);
    return true;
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
    if (n > 0 && static_cast<std::size_t>(n) > remaining()) {
        return fail(describeLength(n, remaining()), start);
    }
    return readBytes(n, out);
}

bool ContainerReader::readBlob(EmbeddedBlob& out) {
    return readInt32(out.header) && readCountedBytes(out.stored);
}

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

bool readFormRecord(ContainerReader& r, FormRecord& f) {
    f = FormRecord{};
    const std::string prefix = r.field();
    auto field = [&](const char* name) { r.setField(prefix + name); };
    field("format version");
    if (!r.readInt32(f.formatVersion)) {
        return false;
    }
    const std::int32_t v = f.formatVersion;
    field("name");
    if (!r.readString(f.name)) {
        return false;
    }
    field("geometry");
    if (!r.readFlag(f.centred) || !r.readInt32(f.x) || !r.readInt32(f.y) || !r.readInt32(f.sizeUnit) ||
        !r.readInt32(f.width) || !r.readInt32(f.height)) {
        return false;
    }
    field("window style");
    if (!r.readInt32(f.windowType) || !r.readInt32(f.borderStyle) || !r.readFlag(f.maximizeBox) ||
        !r.readFlag(f.minimizeBox) || !r.readFlag(f.systemMenu) || !r.readInt32(f.initialState) ||
        !r.readFlag(f.scaling) || !r.readFlag(f.showAllScaling) || !r.readFlag(f.visibleAtStart) ||
        !r.readFlag(f.alwaysOnTop) || !r.readInt32(f.reserved13[0]) || !r.readInt32(f.reserved13[1]) ||
        !r.readInt32(f.alpha) || !r.readInt32(f.reserved15) || !r.readInt32(f.fadeIn) ||
        !r.readInt32(f.fadeOut)) {
        return false;
    }
    field("reserved text");
    if (!r.readString(f.reserved17)) {
        return false;
    }
    field("close keys");
    if (!r.readFlag(f.escapeCloses) || !r.readFlag(f.altF4Closes)) {
        return false;
    }
    field("movie");
    if (!r.readCountedBytes(f.movie)) {
        return false;
    }
    if (v >= 2) {
        field("mask image");
        if (!r.readPackedImage(f.maskImage)) {
            return false;
        }
    }
    if (v >= 3) {
        field("background colour");
        if (!r.readInt32(f.backgroundColor)) {
            return false;
        }
    }
    if (v >= 4) {
        field("popup frame");
        if (!r.readFlag(f.popupFrame)) {
            return false;
        }
    }
    if (v >= 5) {
        field("mouse buttons");
        if (!r.readInt32(f.leftButton) || !r.readInt32(f.middleButton) || !r.readInt32(f.rightButton)) {
            return false;
        }
    }
    if (v >= 6) {
        field("title");
        if (!r.readString(f.title)) {
            return false;
        }
    }
    if (v >= 7) {
        field("position unit");
        if (!r.readInt32(f.positionUnit)) {
            return false;
        }
    }
    if (v >= 8) {
        field("second movie");
        if (!r.readCountedBytes(f.secondMovie)) {
            return false;
        }
        field("extra block");
        if (!r.readCountedBytes(f.extraBlock)) {
            return false;
        }
    }
    if (v >= 9) {
        field("player size");
        if (!r.readFlag(f.fixedPlayerSize) || !r.readInt32(f.surroundColor)) {
            return false;
        }
    }
    if (v >= 10) {
        field("player size");
        if (!r.readInt32(f.playerWidth) || !r.readInt32(f.playerHeight)) {
            return false;
        }
    }
    if (v >= 11) {
        // Bytes follow whenever the count is not 0, so a negative count cannot be read.
        field("block 11");
        if (!r.readCountedBytes(f.block11, /*noneWhenNegative=*/false)) {
            return false;
        }
    }
    if (v >= 12) {
        field("reserved number");
        if (!r.readInt32(f.reserved30)) {
            return false;
        }
    }
    r.setField(prefix);
    return true;
}

namespace {

bool readValueTable(ContainerReader& r, ValueTable& table, const std::string& name) {
    r.setField(name);
    std::int32_t count = 0;
    if (!r.readCount(count, kMinNamedItemSize)) {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        r.setField(name + " " + std::to_string(i + 1));
        std::wstring key;
        ProtectedValue value;
        if (!r.readString(key) || !r.readProtectedValue(value)) {
            return false;
        }
        table.insert_or_assign(std::move(key), std::move(value)); // a later pair replaces an earlier one
    }
    return true;
}

} // namespace

bool readProjectSettings(ContainerReader& r, ProjectSettings& s) {
    s.clear();
    r.setField("settings format version");
    if (!r.readInt32(s.formatVersion)) {
        return false;
    }
    const std::int32_t v = s.formatVersion;
    r.setField("run mode");
    if (!r.readInt32(s.runMode)) {
        return false;
    }
    r.setField("title");
    if (!r.readString(s.title)) {
        return false;
    }
    r.setField("reserved text 4");
    if (!r.readString(s.reserved4)) {
        return false;
    }
    r.setField("start-up flags");
    if (!r.readFlag(s.trayIcon) || !r.readFlag(s.taskbar) || !r.readFlag(s.splash)) {
        return false;
    }
    r.setField("reserved text 8");
    if (!r.readString(s.reserved8)) {
        return false;
    }
    r.setField("splash size");
    if (!r.readInt32(s.splashWidth) || !r.readInt32(s.splashHeight) || !r.readInt32(s.splashTime)) {
        return false;
    }
    r.setField("forms");
    std::int32_t count = 0;
    if (!r.readCount(count, kMinFormRecordSize)) {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        r.setField("form " + std::to_string(i + 1) + ": ");
        FormRecord form;
        if (!readFormRecord(r, form)) {
            return false;
        }
        s.forms.push_back(std::move(form));
    }
    if (v >= 2) {
        r.setField("plug-in modules");
        if (!r.readCount(count, kMinBlobSize)) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            r.setField("plug-in module " + std::to_string(i + 1));
            EmbeddedBlob blob;
            if (!r.readBlob(blob)) {
                return false;
            }
            s.pluginModules.push_back(std::move(blob));
        }
    }
    if (v >= 3 && !readValueTable(r, s.secureVariables, "secure variables")) {
        return false;
    }
    if (v >= 4) {
        r.setField("library files");
        if (!r.readCount(count, kMinNamedItemSize)) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            r.setField("library file " + std::to_string(i + 1));
            std::wstring name;
            EmbeddedBlob blob;
            if (!r.readString(name) || !r.readBlob(blob)) {
                return false;
            }
            s.libraryFiles.insert_or_assign(std::move(name), std::move(blob));
        }
    }
    if (v >= 5) {
        r.setField("reserved values");
        if (!r.readCount(count, kMinValueSize)) {
            return false;
        }
        for (std::int32_t i = 0; i < count; ++i) {
            ProtectedValue value;
            if (!r.readProtectedValue(value)) {
                return false;
            }
            s.reservedValues.push_back(std::move(value));
        }
        r.setField("reserved row 15");
        for (auto& n : s.reserved15) {
            if (!r.readInt32(n)) {
                return false;
            }
        }
        if (!r.readFlag(s.reserved15Flag) || !r.readString(s.reserved15Text)) {
            return false;
        }
        r.setField("password flag");
        if (!r.readFlag(s.askPassword)) {
            return false;
        }
        r.setField("reserved number 17");
        if (!r.readInt32(s.reserved17)) {
            return false;
        }
    }
    if (v >= 6) {
        r.setField("splash image");
        if (!r.readPackedImage(s.splashImage)) {
            return false;
        }
    }
    if (v >= 7) {
        r.setField("password");
        if (!r.readString(s.password)) {
            return false;
        }
    }
    if (v >= 8) {
        r.setField("tray icon image");
        if (!r.readPackedImage(s.trayIconImage)) {
            return false;
        }
    }
    if (v >= 9 && !readValueTable(r, s.globalVariables, "global variables")) {
        return false;
    }
    if (v >= 10) {
        r.setField("reserved texts 22");
        for (auto& text : s.reserved22) {
            if (!r.readString(text)) {
                return false;
            }
        }
    }
    if (v >= 11) {
        r.setField("reserved flag 23");
        if (!r.readFlag(s.reserved23)) {
            return false;
        }
    }
    r.setField({});
    return true;
}

bool parseContainer(std::span<const std::uint8_t> bytes, ProjectSettings& settings, ReadError* error,
                    std::uint64_t baseOffset) {
    ContainerReader reader(bytes, baseOffset);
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

bool loadContainer(const std::filesystem::path& path, ProjectSettings& settings, ReadError* error,
                   std::uint64_t* containerOffset) {
    settings.clear();
    auto report = [&](std::string what, std::uint64_t at) {
        if (error != nullptr) {
            *error = ReadError{std::move(what), at};
        }
        return false;
    };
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
    if (size < 0 || static_cast<std::uint64_t>(size) < *start ||
        !seekFile(file.get(), static_cast<std::int64_t>(*start), SEEK_SET)) {
        return report("cannot measure the file", *start);
    }
    const std::uint64_t length = static_cast<std::uint64_t>(size) - *start;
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
    file.reset();
    return parseContainer(bytes, settings, error, *start);
}

bool findContainer(const std::filesystem::path& path, ProjectSettings& settings) {
    return loadContainer(path, settings);
}

} // namespace vz::container
