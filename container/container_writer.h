// Writing the project container: the inverse of every reading primitive, used by the packer and
// by the tests' round trips.
#pragma once

#include "container/project_settings.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vz::container {

// How ProtectedValues are stored: kind 1 (ciphertext) or kind 0 (plaintext string that the reader
// enciphers).
enum class ValueStorage { Enciphered, Plain };

class ContainerWriter {
public:
    void writeInt32(std::int32_t value);
    void writeFlag(bool value) { writeInt32(value ? 1 : 0); }
    // UTF-8, scrambled; an empty text is stored as length 0.
    void writeString(std::wstring_view text);
    // Already-encoded bytes stored as a string (scrambled), for tests of odd contents.
    void writeStringBytes(std::span<const std::uint8_t> utf8);
    void writeBytes(std::span<const std::uint8_t> bytes);
    void writeCountedBytes(std::span<const std::uint8_t> bytes);
    void writeBlob(const EmbeddedBlob& blob);
    void writeProtectedValue(const ProtectedValue& value, ValueStorage storage = ValueStorage::Enciphered);
    void writePackedImage(const PackedImage& image);

    const Bytes& bytes() const noexcept { return out_; }
    Bytes take() noexcept { return std::move(out_); }

private:
    Bytes out_;
};

// Writes the rows present in the record's own formatVersion (a higher version writes like the
// newest), in stored order. False, with the writer's bytes cut short, only when a movie left in
// the file it was read from cannot be read again.
bool writeFormRecord(ContainerWriter& writer, const FormRecord& form);
bool writeProjectSettings(ContainerWriter& writer, const ProjectSettings& settings,
                          ValueStorage storage = ValueStorage::Enciphered);

// The container bytes for a settings record (no marker); empty when writeProjectSettings fails.
Bytes buildContainer(const ProjectSettings& settings, ValueStorage storage = ValueStorage::Enciphered);

// Building the stored forms of blocks from their plain bytes.
Bytes scrambleMovie(std::span<const std::uint8_t> plain);
EmbeddedBlob makeBlob(std::span<const std::uint8_t> plain, std::int32_t header = 0);
// zlib-compresses (compress2 format) and scrambles; an empty input gives an absent image.
// nullopt only when zlib fails.
std::optional<PackedImage> packImage(std::span<const std::uint8_t> plain, std::uint32_t addend);

} // namespace vz::container
