// Blowfish and SHA-2 against published test vectors.
#include "container/crypto/blowfish.h"
#include "container/crypto/sha2.h"
#include "container/value_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vz::crypto::Blowfish;

// Takes two digits a step, so an odd last digit is dropped ("4ef" gives the single byte 0x4e) and
// an empty string gives an empty vector. std::stoul throws on a pair like "zz" but reads "4g" as
// 4, so not every typo in a vector stops here.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Copies the characters without a terminating zero, so the digest of "abc" covers exactly three
// bytes.
std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Each string is 16 hex digits, one 8-byte block or key. The plain and cipher texts are compared
// as strings with toHex output, so their letter case matters.
struct EcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's Blowfish ECB vectors (8-byte keys).
constexpr EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
    {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
    {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
    {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
    {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    {"1111111111111111", "0123456789abcdef", "7d0cc630afda1ec7"},
    {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "59c68245eb05282b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "b1b8cc0b250f09a0"},
};

// Catches a wrong pi table, round order, F function or byte order of the halves.
TEST(BlowfishVectors, EcbEncryptAndDecrypt) {
    for (const auto& v : kEcbVectors) {
        // Two rows share the key 1111111111111111, so the trace alone does not tell them apart;
        // the values in the failure message do.
        SCOPED_TRACE(v.key);
        const Blowfish bf(fromHex(v.key));
        auto block = fromHex(v.plain);
        bf.encryptBlock(block.data());
        EXPECT_EQ(vz::crypto::toHex(block), v.cipher);
        // Decrypts the block just produced, not v.cipher, so this step only shows that the two
        // directions undo each other; the check above ties them to the published value.
        bf.decryptBlock(block.data());
        EXPECT_EQ(vz::crypto::toHex(block), v.plain);
    }
}

// Catches a CBC chaining fault (IV not applied, or chained on plaintext instead of ciphertext).
TEST(BlowfishVectors, CbcWithSixteenByteKey) {
    const Blowfish bf(fromHex("0123456789abcdeff0e1d2c3b4a59687"));
    auto data = bytesOf("7654321 Now is the time for ");
    // CBC works on whole 8-byte blocks: the 28 characters are filled with four zero bytes to make
    // 32, or four blocks.
    data.resize(32, 0);
    std::array<std::uint8_t, 8> iv{};
    const auto ivBytes = fromHex("fedcba9876543210");
    // The array holds exactly 8 bytes, so the hex text above must not exceed 16 digits or the copy
    // would write past its end.
    std::copy(ivBytes.begin(), ivBytes.end(), iv.begin());
    bf.encryptCbc(data, iv);
    EXPECT_EQ(vz::crypto::toHex(data), "6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc");
    // The round trip needs the IV the encryption started from; a different one would garble the
    // first block of text.
    bf.decryptCbc(data, iv);
    // Cuts the four filler bytes off again before the text is compared.
    data.resize(28);
    EXPECT_EQ(std::string(data.begin(), data.end()), "7654321 Now is the time for ");
}

// A null digest means that hash is not checked for the row. Tests below pick rows 1 and 4 by
// index, so new rows belong at the end.
struct HashVector {
    std::string input;
    const char* sha256;
    const char* sha384;
};

// FIPS 180 examples.
const HashVector kHashVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", nullptr},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrs"
     "tnopqrstu",
     nullptr,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
     "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
};

// Catches wrong constants, padding at block edges, or a length field in the wrong place.
TEST(Sha2Vectors, OneShot) {
    for (const auto& v : kHashVectors) {
        // Keeps the million-character input out of the failure output.
        SCOPED_TRACE(v.input.substr(0, 20));
        const auto bytes = bytesOf(v.input);
        // Comparing a string with a null char pointer would be undefined behaviour.
        if (v.sha256 != nullptr) {
            EXPECT_EQ(vz::crypto::toHex(vz::crypto::sha256(bytes)), v.sha256);
        }
        if (v.sha384 != nullptr) {
            EXPECT_EQ(vz::crypto::toHex(vz::crypto::sha384(bytes)), v.sha384);
        }
    }
}

// Catches a buffering fault when input arrives in pieces that straddle block edges.
TEST(Sha2Vectors, IncrementalEqualsOneShot) {
    const auto data = bytesOf(std::string(1000000, 'a'));
    // Sizes just below, at and above the 64-byte block of SHA-256 and the 128-byte block of
    // SHA-384.
    for (const std::size_t piece : {1u, 7u, 63u, 64u, 65u, 127u, 128u, 129u, 4096u}) {
        SCOPED_TRACE(piece);
        // Fresh objects for each piece size, so no buffered bytes carry over.
        vz::crypto::Sha384 h384;
        vz::crypto::Sha256 h256;
        for (std::size_t i = 0; i < data.size(); i += piece) {
            // The last piece may be short: with piece 7 it starts at 999999 and holds one byte.
            // Without the minimum, subspan would reach past the data.
            const auto chunk =
                std::span<const std::uint8_t>(data).subspan(i, std::min(piece, data.size() - i));
            h384.update(chunk);
            h256.update(chunk);
        }
        EXPECT_EQ(vz::crypto::toHex(h384.finish()), kHashVectors[4].sha384);
        EXPECT_EQ(vz::crypto::toHex(h256.finish()), kHashVectors[4].sha256);
    }
}

// Catches a value key made from the wrong digest text (upper case, missing terminator, raw digest).
TEST(ValueKey, IsLowerHexSha384PlusZero) {
    const auto key = vz::container::valueKeyFor("abc");
    // 96 hex digits plus the zero byte. ASSERT ends the test on a wrong size, since end() - 1 and
    // back() need a non-empty key.
    ASSERT_EQ(key.size(), 97u);
    EXPECT_EQ(std::string(key.begin(), key.end() - 1), kHashVectors[1].sha384);
    EXPECT_EQ(key.back(), 0);
}

} // namespace
