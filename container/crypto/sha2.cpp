/*
 * Computes SHA-256 and SHA-384 digests of data given in pieces. update counts the bytes and passes
 * them to feed, which compresses each full block into the state and buffers the rest; finish sends
 * the padding and bit length the same way, then writes out the state big-endian. finish does not
 * reset the object, so each one serves a single message. sha256 and sha384 run the whole sequence
 * over one buffer.
 */
#include "container/crypto/sha2.h"

namespace vz::crypto {
namespace {

#include "container/crypto/sha2_constants.inc"

// n must be 1 to 31: at 0 the left shift would be by the full width, which is undefined.
constexpr std::uint32_t rotr32(std::uint32_t x, int n) noexcept {
    return (x >> n) | (x << (32 - n));
}
// n must be 1 to 63, for the same reason.
constexpr std::uint64_t rotr64(std::uint64_t x, int n) noexcept {
    return (x >> n) | (x << (64 - n));
}

// Feeds bytes through a block buffer, calling compress for every full block.
template <typename Hash, std::size_t BlockSize>
void feed(Hash& hash, std::array<std::uint8_t, BlockSize>& buffer, std::size_t& buffered,
          std::span<const std::uint8_t> data) noexcept {
    std::size_t i = 0;
    // A partial block from an earlier call is completed first, to keep the bytes in order. With 60
    // of 64 bytes buffered and 10 new ones, 4 complete the block and the other 6 end up in the
    // buffer.
    if (buffered > 0) {
        while (i < data.size() && buffered < BlockSize) {
            buffer[buffered++] = data[i++];
        }
        if (buffered < BlockSize) {
            return;
        }
        hash.compressBlock(buffer.data());
        buffered = 0;
    }
    // Full blocks are compressed straight from the input, without passing through the buffer.
    for (; i + BlockSize <= data.size(); i += BlockSize) {
        hash.compressBlock(data.data() + i);
    }
    // The buffer is empty here and less than a block is left, so the rest fits, and `buffered` is
    // below BlockSize whenever feed returns.
    while (i < data.size()) {
        buffer[buffered++] = data[i++];
    }
}

} // namespace

// Small adapters so the shared feeding loop can reach the private compress functions.
struct Sha256Access {
    Sha256& h;
    void compressBlock(const std::uint8_t* b) noexcept;
};
struct Sha384Access {
    Sha384& h;
    void compressBlock(const std::uint8_t* b) noexcept;
};

Sha256::Sha256() noexcept {
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] = kInitial256[i];
    }
}

void Sha256::compress(const std::uint8_t* block) noexcept {
    std::uint32_t w[64];
    // The first 16 schedule words are the block itself, read as big-endian.
    for (int t = 0; t < 16; ++t) {
        w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
               (std::uint32_t{block[4 * t + 2]} << 8) | block[4 * t + 3];
    }
    // Each further word mixes four earlier ones, the farthest 16 back, so the words must be filled
    // in ascending order.
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr32(w[t - 15], 7) ^ rotr32(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr32(w[t - 2], 17) ^ rotr32(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 =
            h + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) + ((e & f) ^ (~e & g)) + kRound256[t] + w[t];
        const std::uint32_t t2 =
            (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Only a and e get new values; the rest move along by one. The assignments run from h up
        // to a so that each value is copied before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding to the old state, instead of replacing it, chains this block to all those before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha256Access::compressBlock(const std::uint8_t* b) noexcept {
    h.compress(b);
}

void Sha256::update(std::span<const std::uint8_t> data) noexcept {
    totalBytes_ += data.size();
    Sha256Access access{*this};
    feed(access, buffer_, buffered_, data);
}

Sha256::Digest Sha256::finish() noexcept {
    const std::uint64_t bits = totalBytes_ * 8;
    std::array<std::uint8_t, 72> pad{};
    pad[0] = 0x80;
    // Counts the 0x80 byte and the zeros that bring the data to 56 bytes modulo 64, leaving 8 for
    // the length. With 3 bytes buffered it is 53, and 3 + 53 + 8 fills one block; with 60 it is
    // 60, and 60 + 60 + 8 fills two. The largest case, 56 buffered, gives 64 + 8, the size of
    // `pad`.
    const std::size_t padLength = (buffered_ < 56) ? 56 - buffered_ : 120 - buffered_;
    for (int i = 0; i < 8; ++i) {
        pad[padLength + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    Sha256Access access{*this};
    // Goes through feed, not update, so the padding is not counted in totalBytes_. It ends exactly
    // on a block boundary, so every byte has been compressed before the state is read.
    feed(access, buffer_, buffered_, std::span<const std::uint8_t>(pad.data(), padLength + 8));
    Digest out{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t k = 0; k < 4; ++k) {
            out[4 * i + k] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * k));
        }
    }
    return out;
}

Sha384::Sha384() noexcept {
    for (std::size_t i = 0; i < 8; ++i) {
        state_[i] = kInitial384[i];
    }
}

// The same scheme as Sha256::compress, with 64-bit words, 128-byte blocks, 80 rounds and its own
// rotation amounts.
void Sha384::compress(const std::uint8_t* block) noexcept {
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t) {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) {
            v = (v << 8) | block[8 * t + k];
        }
        w[t] = v;
    }
    for (int t = 16; t < 80; ++t) {
        const std::uint64_t s0 = rotr64(w[t - 15], 1) ^ rotr64(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const std::uint64_t s1 = rotr64(w[t - 2], 19) ^ rotr64(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint64_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    std::uint64_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    for (int t = 0; t < 80; ++t) {
        const std::uint64_t t1 =
            h + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) + ((e & f) ^ (~e & g)) + kRound512[t] + w[t];
        const std::uint64_t t2 =
            (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
        // As in SHA-256, the order from h up to a keeps each value until it has been copied.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

void Sha384Access::compressBlock(const std::uint8_t* b) noexcept {
    h.compress(b);
}

void Sha384::update(std::span<const std::uint8_t> data) noexcept {
    totalBytes_ += data.size();
    Sha384Access access{*this};
    feed(access, buffer_, buffered_, data);
}

Sha384::Digest Sha384::finish() noexcept {
    const std::uint64_t bits = totalBytes_ * 8;
    // Sized for the worst case: 112 bytes buffered leave no room for the marker and the 16-byte
    // length, so 128 bytes of padding and 16 of length follow, ending a second block. With 111
    // buffered, the 0x80 byte alone is enough.
    std::array<std::uint8_t, 144> pad{};
    pad[0] = 0x80;
    // 16-byte length field; its high 8 bytes stay zero.
    const std::size_t padLength = (buffered_ < 112) ? 112 - buffered_ : 240 - buffered_;
    for (int i = 0; i < 8; ++i) {
        // The extra 8 skips the high half of the length field.
        pad[padLength + 8 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    Sha384Access access{*this};
    feed(access, buffer_, buffered_, std::span<const std::uint8_t>(pad.data(), padLength + 16));
    Digest out{};
    // Only six of the eight state words go into the 48-byte digest; the last two are dropped,
    // though compress needs them between blocks.
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t k = 0; k < 8; ++k) {
            out[8 * i + k] = static_cast<std::uint8_t>(state_[i] >> (56 - 8 * k));
        }
    }
    return out;
}

Sha256::Digest sha256(std::span<const std::uint8_t> data) noexcept {
    Sha256 h;
    h.update(data);
    return h.finish();
}

Sha384::Digest sha384(std::span<const std::uint8_t> data) noexcept {
    Sha384 h;
    h.update(data);
    return h.finish();
}

// Two lower-case digits per byte, high half first, so 0x0A gives "0a"; empty input gives an empty
// string.
std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

} // namespace vz::crypto
