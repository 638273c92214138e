// Blowfish block cipher (standard key schedule, 16 rounds), each 8-byte block taken as two
// big-endian 32-bit halves, with CBC mode over whole blocks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vz::crypto {

class Blowfish {
public:
    // Key of any length >= 1; the schedule cycles over its bytes (only the first 72 can matter).
    explicit Blowfish(std::span<const std::uint8_t> key) noexcept;

    void encryptBlock(std::uint32_t& left, std::uint32_t& right) const noexcept;
    void decryptBlock(std::uint32_t& left, std::uint32_t& right) const noexcept;

    // One 8-byte block in place (ECB).
    void encryptBlock(std::uint8_t* block) const noexcept;
    void decryptBlock(std::uint8_t* block) const noexcept;

    // CBC in place with the given initial vector. The length must be a multiple of 8; a trailing
    // partial block is left untouched.
    void encryptCbc(std::span<std::uint8_t> data, std::array<std::uint8_t, 8> iv = {}) const noexcept;
    void decryptCbc(std::span<std::uint8_t> data, std::array<std::uint8_t, 8> iv = {}) const noexcept;

private:
    std::uint32_t f(std::uint32_t x) const noexcept;

    std::array<std::uint32_t, 18> p_{};
    std::array<std::array<std::uint32_t, 256>, 4> s_{};
};

} // namespace vz::crypto
