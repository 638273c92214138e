// The cipher of ProtectedValues: Blowfish-CBC with a zero initial vector, keyed by the SHA-384 of
// the value passphrase written as 96 lower-case hex characters plus one zero byte (97 bytes).
#pragma once

#include "container/crypto/blowfish.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz::container {

// The value key's 97 bytes for a passphrase.
std::vector<std::uint8_t> valueKeyFor(std::string_view passphrase);

// The cipher under the built-in passphrase; its key schedule runs once per process.
const crypto::Blowfish& valueCipher();

// Text -> UTF-16LE + one zero unit, zero-padded to a multiple of 8, enciphered. Empty text gives
// no bytes.
std::vector<std::uint8_t> encipherText(std::wstring_view text,
                                       const crypto::Blowfish& cipher = valueCipher());

// Inverse: empty when there are no bytes or the length is not a multiple of 8; otherwise the text
// up to the first zero code unit (or the end of the block).
std::wstring decipherText(std::span<const std::uint8_t> cipherBytes,
                          const crypto::Blowfish& cipher = valueCipher());

} // namespace vz::container
