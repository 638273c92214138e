// Base64 (standard alphabet, padded) for the movie and resource bytes on the engine connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::player {

void appendBase64(std::string& out, const uint8_t* data, size_t size);
// Nothing when the text is not base64 (a stray character, a bad length or padding). Line breaks
// and blanks are not accepted: the protocol sends one unbroken string.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

} // namespace vz::player
