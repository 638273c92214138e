// Host only: the in-tree Blowfish and SHA-2 against libcrypto on random inputs.
#define OPENSSL_SUPPRESS_DEPRECATED // the low-level Blowfish API is the only one without a provider
#include "container/crypto/blowfish.h"
#include "container/crypto/sha2.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> randomBytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

// Catches any divergence from the reference cipher in key schedule (keys up to 97 bytes), ECB or CBC.
TEST(CryptoAgainstLibcrypto, BlowfishCbcRandom) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        const std::size_t keyLength = 1 + rng() % 97;
        const auto key = randomBytes(rng, keyLength);
        const auto plain = randomBytes(rng, 8 * (rng() % 40));
        std::array<std::uint8_t, 8> iv{};
        if (round % 2 == 1) {
            for (auto& b : iv) {
                b = static_cast<std::uint8_t>(rng());
            }
        }
        BF_KEY reference;
        // libcrypto uses at most 72 key bytes, as many as the schedule can consume.
        BF_set_key(&reference, static_cast<int>(std::min<std::size_t>(keyLength, 72)), key.data());
        std::vector<std::uint8_t> expected(plain.size());
        std::array<std::uint8_t, 8> ivCopy = iv;
        if (!plain.empty()) {
            BF_cbc_encrypt(plain.data(), expected.data(), static_cast<long>(plain.size()), &reference,
                           ivCopy.data(), BF_ENCRYPT);
        }
        const vz::crypto::Blowfish ours(key);
        auto data = plain;
        ours.encryptCbc(data, iv);
        ASSERT_EQ(data, expected) << "round " << round << " key length " << keyLength;
        ours.decryptCbc(data, iv);
        ASSERT_EQ(data, plain) << "round " << round;
    }
}

std::vector<std::uint8_t> referenceDigest(const EVP_MD* md, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr), 1);
    out.resize(length);
    return out;
}

// Catches padding or length faults at any input size around the block edges and beyond.
TEST(CryptoAgainstLibcrypto, Sha256AndSha384Random) {
    std::mt19937 rng(99);
    for (std::size_t n = 0; n < 600; ++n) {
        const auto data = randomBytes(rng, n < 300 ? n : rng() % 20000);
        const auto ours384 = vz::crypto::sha384(data);
        const auto ours256 = vz::crypto::sha256(data);
        ASSERT_EQ(std::vector<std::uint8_t>(ours384.begin(), ours384.end()),
                  referenceDigest(EVP_sha384(), data))
            << n;
        ASSERT_EQ(std::vector<std::uint8_t>(ours256.begin(), ours256.end()),
                  referenceDigest(EVP_sha256(), data))
            << n;
    }
}

} // namespace
