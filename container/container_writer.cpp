#include "container/container_writer.h"

#include "container/scramble.h"
#include "container/value_cipher.h"
#include "platform/text_conversion.h"

#include <zlib.h>

#include <algorithm>

namespace vz::container {

void ContainerWriter::writeInt32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    out_.push_back(static_cast<std::uint8_t>(u));
    out_.push_back(static_cast<std::uint8_t>(u >> 8));
    out_.push_back(static_cast<std::uint8_t>(u >> 16));
    out_.push_back(static_cast<std::uint8_t>(u >> 24));
}

void ContainerWriter::writeStringBytes(std::span<const std::uint8_t> utf8) {
    Bytes bytes(utf8.begin(), utf8.end());
    stringScramble(bytes);
    writeInt32(static_cast<std::int32_t>(bytes.size()));
    writeBytes(bytes);
}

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

void ContainerWriter::writeProtectedValue(const ProtectedValue& value, ValueStorage storage) {
    if (storage == ValueStorage::Plain) {
        writeInt32(0);
        writeString(value.text());
        return;
    }
    writeInt32(1);
    writeCountedBytes(value.cipher);
}

void ContainerWriter::writePackedImage(const PackedImage& image) {
    writeInt32(static_cast<std::int32_t>(image.stored.size()));
    writeInt32(image.unpackedSize);
    writeBytes(image.stored);
}

void writeFormRecord(ContainerWriter& w, const FormRecord& f) {
    const std::int32_t v = f.formatVersion;
    w.writeInt32(f.formatVersion);
    w.writeString(f.name);
    w.writeFlag(f.centred);
    w.writeInt32(f.x);
    w.writeInt32(f.y);
    w.writeInt32(f.sizeUnit);
    w.writeInt32(f.width);
    w.writeInt32(f.height);
    w.writeInt32(f.windowType);
    w.writeInt32(f.borderStyle);
    w.writeFlag(f.maximizeBox);
    w.writeFlag(f.minimizeBox);
    w.writeFlag(f.systemMenu);
    w.writeInt32(f.initialState);
    w.writeFlag(f.scaling);
    w.writeFlag(f.showAllScaling);
    w.writeFlag(f.visibleAtStart);
    w.writeFlag(f.alwaysOnTop);
    w.writeInt32(f.reserved13[0]);
    w.writeInt32(f.reserved13[1]);
    w.writeInt32(f.alpha);
    w.writeInt32(f.reserved15);
    w.writeInt32(f.fadeIn);
    w.writeInt32(f.fadeOut);
    w.writeString(f.reserved17);
    w.writeFlag(f.escapeCloses);
    w.writeFlag(f.altF4Closes);
    w.writeCountedBytes(f.movie);
    if (v >= 2) {
        w.writePackedImage(f.maskImage);
    }
    if (v >= 3) {
        w.writeInt32(f.backgroundColor);
    }
    if (v >= 4) {
        w.writeFlag(f.popupFrame);
    }
    if (v >= 5) {
        w.writeInt32(f.leftButton);
        w.writeInt32(f.middleButton);
        w.writeInt32(f.rightButton);
    }
    if (v >= 6) {
        w.writeString(f.title);
    }
    if (v >= 7) {
        w.writeInt32(f.positionUnit);
    }
    if (v >= 8) {
        w.writeCountedBytes(f.secondMovie);
        w.writeCountedBytes(f.extraBlock);
    }
    if (v >= 9) {
        w.writeFlag(f.fixedPlayerSize);
        w.writeInt32(f.surroundColor);
    }
    if (v >= 10) {
        w.writeInt32(f.playerWidth);
        w.writeInt32(f.playerHeight);
    }
    if (v >= 11) {
        w.writeCountedBytes(f.block11);
    }
    if (v >= 12) {
        w.writeInt32(f.reserved30);
    }
}

namespace {

void writeValueTable(ContainerWriter& w, const ValueTable& table, ValueStorage storage) {
    w.writeInt32(static_cast<std::int32_t>(table.size()));
    for (const auto& [name, value] : table) {
        w.writeString(name);
        w.writeProtectedValue(value, storage);
    }
}

} // namespace

void writeProjectSettings(ContainerWriter& w, const ProjectSettings& s, ValueStorage storage) {
    const std::int32_t v = s.formatVersion;
    w.writeInt32(s.formatVersion);
    w.writeInt32(s.runMode);
    w.writeString(s.title);
    w.writeString(s.reserved4);
    w.writeFlag(s.trayIcon);
    w.writeFlag(s.taskbar);
    w.writeFlag(s.splash);
    w.writeString(s.reserved8);
    w.writeInt32(s.splashWidth);
    w.writeInt32(s.splashHeight);
    w.writeInt32(s.splashTime);
    w.writeInt32(static_cast<std::int32_t>(s.forms.size()));
    for (const auto& form : s.forms) {
        writeFormRecord(w, form);
    }
    if (v >= 2) {
        w.writeInt32(static_cast<std::int32_t>(s.pluginModules.size()));
        for (const auto& blob : s.pluginModules) {
            w.writeBlob(blob);
        }
    }
    if (v >= 3) {
        writeValueTable(w, s.secureVariables, storage);
    }
    if (v >= 4) {
        w.writeInt32(static_cast<std::int32_t>(s.libraryFiles.size()));
        for (const auto& [name, blob] : s.libraryFiles) {
            w.writeString(name);
            w.writeBlob(blob);
        }
    }
    if (v >= 5) {
        w.writeInt32(static_cast<std::int32_t>(s.reservedValues.size()));
        for (const auto& value : s.reservedValues) {
            w.writeProtectedValue(value, storage);
        }
        for (const auto n : s.reserved15) {
            w.writeInt32(n);
        }
        w.writeFlag(s.reserved15Flag);
        w.writeString(s.reserved15Text);
        w.writeFlag(s.askPassword);
        w.writeInt32(s.reserved17);
    }
    if (v >= 6) {
        w.writePackedImage(s.splashImage);
    }
    if (v >= 7) {
        w.writeString(s.password);
    }
    if (v >= 8) {
        w.writePackedImage(s.trayIconImage);
    }
    if (v >= 9) {
        writeValueTable(w, s.globalVariables, storage);
    }
    if (v >= 10) {
        for (const auto& text : s.reserved22) {
            w.writeString(text);
        }
    }
    if (v >= 11) {
        w.writeFlag(s.reserved23);
    }
}

Bytes buildContainer(const ProjectSettings& settings, ValueStorage storage) {
    ContainerWriter writer;
    writeProjectSettings(writer, settings, storage);
    return writer.take();
}

Bytes scrambleMovie(std::span<const std::uint8_t> plain) {
    return movieScramble(plain, addendOf(BlockKind::Movie));
}

EmbeddedBlob makeBlob(std::span<const std::uint8_t> plain, std::int32_t header) {
    return EmbeddedBlob{header, movieScramble(plain, addendOf(BlockKind::Blob))};
}

std::optional<PackedImage> packImage(std::span<const std::uint8_t> plain, std::uint32_t addend) {
    if (plain.empty()) {
        return PackedImage{};
    }
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes packed(size);
    if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
        return std::nullopt;
    }
    packed.resize(size);
    movieScrambleInPlace(packed, addend);
    return PackedImage{std::move(packed), static_cast<std::int32_t>(plain.size())};
}

} // namespace vz::container
