/*
 * Implements Blowfish on two 32-bit halves, with byte-block and CBC forms layered on top. The
 * constructor builds the subkeys and S-boxes by running the cipher on its own half-finished
 * tables; afterwards the const methods only read them. The byte-block forms convert to big-endian
 * halves and back around the word forms, and the CBC loops call the byte-block forms.
 */
#include "container/crypto/blowfish.h"

#include <utility>

namespace vz::crypto {
namespace {

#include "container/crypto/blowfish_tables.inc"

std::uint32_t loadBigEndian(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void storeBigEndian(std::uint8_t* p, std::uint32_t v) noexcept {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

} // namespace

Blowfish::Blowfish(std::span<const std::uint8_t> key) noexcept {
    for (std::size_t i = 0; i < p_.size(); ++i) {
        p_[i] = kInitialP[i];
    }
    for (std::size_t b = 0; b < 4; ++b) {
        for (std::size_t i = 0; i < 256; ++i) {
            s_[b][i] = kInitialS[b][i];
        }
    }
    // With an empty key the index and the modulo below would be undefined, so the mixing is
    // skipped.
    if (!key.empty()) {
        std::size_t k = 0;
        // The key position runs on from word to word: a key of bytes A B C gives ABCA, BCAB, CABC,
        // then repeats.
        for (auto& word : p_) {
            std::uint32_t data = 0;
            for (int i = 0; i < 4; ++i) {
                data = (data << 8) | key[k];
                k = (k + 1) % key.size();
            }
            word ^= data;
        }
    }
    // The halves carry over from one encryption to the next, through the subkeys and on into the
    // boxes, and each encryption already uses the entries replaced before it. The order is
    // therefore fixed: 9 encryptions fill the subkeys and 512 the boxes.
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (std::size_t i = 0; i < p_.size(); i += 2) {
        encryptBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            encryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

// Each byte of x, highest first, indexes its own box. The sums wrap modulo 2^32, and mixing them
// with xor makes the order of operations matter.
std::uint32_t Blowfish::f(std::uint32_t x) const noexcept {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::encryptBlock(std::uint32_t& left, std::uint32_t& right) const noexcept {
    std::uint32_t l = left;
    std::uint32_t r = right;
    for (std::size_t i = 0; i < 16; ++i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    // The loop also swaps after its last round; this undoes that swap before the last two subkeys
    // go in.
    std::swap(l, r);
    r ^= p_[16];
    l ^= p_[17];
    left = l;
    right = r;
}

void Blowfish::decryptBlock(std::uint32_t& left, std::uint32_t& right) const noexcept {
    std::uint32_t l = left;
    std::uint32_t r = right;
    // The same rounds with the subkeys in reverse, 17 down to 2, leaving 1 and 0 for the end. f
    // needs no inverse, because xoring the same value again cancels it.
    for (std::size_t i = 17; i > 1; --i) {
        l ^= p_[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= p_[1];
    l ^= p_[0];
    left = l;
    right = r;
}

void Blowfish::encryptBlock(std::uint8_t* block) const noexcept {
    std::uint32_t l = loadBigEndian(block);
    std::uint32_t r = loadBigEndian(block + 4);
    encryptBlock(l, r);
    storeBigEndian(block, l);
    storeBigEndian(block + 4, r);
}

void Blowfish::decryptBlock(std::uint8_t* block) const noexcept {
    std::uint32_t l = loadBigEndian(block);
    std::uint32_t r = loadBigEndian(block + 4);
    decryptBlock(l, r);
    storeBigEndian(block, l);
    storeBigEndian(block + 4, r);
}

// The vector is a copy, so chaining does not carry over to the next call; data split over calls
// needs the last cipher block passed as the next vector.
void Blowfish::encryptCbc(std::span<std::uint8_t> data, std::array<std::uint8_t, 8> iv) const noexcept {
    for (std::size_t off = 0; off + 8 <= data.size(); off += 8) {
        std::uint8_t* block = data.data() + off;
        for (std::size_t i = 0; i < 8; ++i) {
            block[i] ^= iv[i];
        }
        encryptBlock(block);
        for (std::size_t i = 0; i < 8; ++i) {
            iv[i] = block[i];
        }
    }
}

void Blowfish::decryptCbc(std::span<std::uint8_t> data, std::array<std::uint8_t, 8> iv) const noexcept {
    for (std::size_t off = 0; off + 8 <= data.size(); off += 8) {
        std::uint8_t* block = data.data() + off;
        // Decryption overwrites the block in place, but the next block needs this ciphertext for
        // its xor, so it is saved first.
        std::array<std::uint8_t, 8> cipher{};
        for (std::size_t i = 0; i < 8; ++i) {
            cipher[i] = block[i];
        }
        decryptBlock(block);
        for (std::size_t i = 0; i < 8; ++i) {
            block[i] ^= iv[i];
        }
        iv = cipher;
    }
}

} // namespace vz::crypto
