// SHA-256 and SHA-384 (FIPS 180-4), incremental.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vz::crypto {

// Hashes a message that may arrive in pieces: bytes short of a full 64-byte block wait in buffer_
// between update calls, and finish pads the remainder to yield the digest.
class Sha256 {
    friend struct Sha256Access;

public:
    using Digest = std::array<std::uint8_t, 32>;
    Sha256() noexcept;
    void update(std::span<const std::uint8_t> data) noexcept;
    Digest finish() noexcept;

private:
    void compress(const std::uint8_t* block) noexcept;

    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    // SHA-256 padding ends with the length of the whole message, so the total is counted apart
    // from buffered_.
    std::uint64_t totalBytes_ = 0;
};

class Sha384 {
    friend struct Sha384Access;

public:
    using Digest = std::array<std::uint8_t, 48>;
    Sha384() noexcept;
    void update(std::span<const std::uint8_t> data) noexcept;
    Digest finish() noexcept;

private:
    void compress(const std::uint8_t* block) noexcept;

    // SHA-384 works on eight 64-bit words, but its 48-byte digest takes just the first six.
    std::array<std::uint64_t, 8> state_{};
    std::array<std::uint8_t, 128> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0; // inputs are far below 2^64 bytes; the high length word is 0
};

Sha256::Digest sha256(std::span<const std::uint8_t> data) noexcept;
Sha384::Digest sha384(std::span<const std::uint8_t> data) noexcept;

// Lower-case hexadecimal text of a byte string.
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace vz::crypto
