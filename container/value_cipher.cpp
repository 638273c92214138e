#include "container/value_cipher.h"

#include "container/crypto/sha2.h"
#include "platform/text_conversion.h"
#include "vz/format_settings.h"

#include <algorithm>

namespace vz::container {

std::vector<std::uint8_t> valueKeyFor(std::string_view passphrase) {
    const auto digest = crypto::sha384(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size()));
    const std::string hex = crypto::toHex(digest);
    std::vector<std::uint8_t> key(hex.begin(), hex.end());
    key.push_back(0);
    return key;
}

const crypto::Blowfish& valueCipher() {
    // Function-local static: built once, on first use, thread-safe.
    static const crypto::Blowfish cipher(valueKeyFor(format::kValuePassphrase));
    return cipher;
}

std::vector<std::uint8_t> encipherText(std::wstring_view text, const crypto::Blowfish& cipher) {
    if (text.empty()) {
        return {};
    }
    const std::u16string units = wideToUtf16(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve((units.size() + 1) * 2 + 8);
    for (const char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    cipher.encryptCbc(bytes);
    return bytes;
}

std::wstring decipherText(std::span<const std::uint8_t> cipherBytes, const crypto::Blowfish& cipher) {
    if (cipherBytes.empty() || cipherBytes.size() % 8 != 0) {
        return {};
    }
    // Deciphered in place in the code units' own storage: a value read at every script call
    // (getGlobalVar) costs two allocations, the units and the text.
    std::u16string units(cipherBytes.size() / 2, u'\0');
    auto* const bytes = reinterpret_cast<std::uint8_t*>(units.data());
    std::copy(cipherBytes.begin(), cipherBytes.end(), bytes);
    cipher.decryptCbc(std::span<std::uint8_t>(bytes, cipherBytes.size()));
    std::size_t length = 0;
    for (; length < units.size(); ++length) {
        // Little-endian whatever the machine's order: each unit is rewritten from its own two bytes.
        const auto u = static_cast<char16_t>(bytes[2 * length] | (bytes[2 * length + 1] << 8));
        if (u == 0) {
            break;
        }
        units[length] = u;
    }
    return utf16ToWide(std::u16string_view(units).substr(0, length));
}

} // namespace vz::container
