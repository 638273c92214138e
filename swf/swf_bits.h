// Bit-level reading and writing of SWF records (RECT, MATRIX, shape records pack signed and
// unsigned fields of any width, most significant bit first). Internal to the SWF library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vz::swf::detail {

// Reads from a bounded byte range; every read past the end sets `failed()` and yields 0,
// so a caller checks once after a record instead of after every field.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint32_t readUnsigned(unsigned bits) {
        uint32_t value = 0;
        for (unsigned i = 0; i < bits; ++i) {
            if (bitPos_ >= bytes_.size() * 8) {
                failed_ = true;
                return 0;
            }
            const uint8_t byte = bytes_[bitPos_ / 8];
            const unsigned bit = (byte >> (7 - bitPos_ % 8)) & 1u;
            value = (value << 1) | bit;
            ++bitPos_;
        }
        return value;
    }

    // `bits` is at most 32; a zero width reads as 0 (allowed by the format).
    int32_t readSigned(unsigned bits) {
        if (bits == 0) {
            return 0;
        }
        const uint32_t raw = readUnsigned(bits);
        if (bits < 32 && (raw & (1u << (bits - 1))) != 0) {
            return static_cast<int32_t>(raw | ~((1u << bits) - 1u));
        }
        return static_cast<int32_t>(raw);
    }

    void alignToByte() { bitPos_ = (bitPos_ + 7) / 8 * 8; }
    std::size_t bytePosition() const { return (bitPos_ + 7) / 8; }
    bool failed() const { return failed_; }

private:
    std::span<const uint8_t> bytes_;
    std::size_t bitPos_ = 0;
    bool failed_ = false;
};

class BitWriter {
public:
    void writeUnsigned(uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            if (bitCount_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1u) {
                bytes_.back() |= static_cast<uint8_t>(0x80u >> (bitCount_ % 8));
            }
            ++bitCount_;
        }
    }
    void writeSigned(int32_t value, unsigned bits) { writeUnsigned(static_cast<uint32_t>(value), bits); }

    // Pads with zero bits to the next byte boundary and hands over the bytes.
    std::vector<uint8_t> finish() {
        bitCount_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<uint8_t> bytes_;
    std::size_t bitCount_ = 0;
};

// Smallest width that holds `value` as a two's-complement signed field.
inline unsigned signedBitsNeeded(int32_t value) {
    unsigned bits = 1;
    // Widen until -2^(bits-1) <= value < 2^(bits-1).
    while (bits < 32) {
        const int64_t limit = int64_t{1} << (bits - 1);
        if (value >= -limit && value < limit) {
            break;
        }
        ++bits;
    }
    return bits;
}

} // namespace vz::swf::detail
