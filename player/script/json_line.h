// Builds the one-line JSON objects of the player transcript (UTF-8, no trailing newline).
#pragma once

#include "platform/json_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz::player {

// Appends `text` as a JSON string literal. Invalid UTF-8 bytes become U+FFFD so that a line
// is always valid JSON whatever bytes a script or a host sent.
using vz::appendJsonString;

class JsonLine {
public:
    JsonLine& field(std::string_view key, std::string_view value);
    JsonLine& field(std::string_view key, const char* value) { return field(key, std::string_view(value)); }
    JsonLine& field(std::string_view key, int64_t value);
    JsonLine& field(std::string_view key, int value) { return field(key, static_cast<int64_t>(value)); }
    JsonLine& field(std::string_view key, bool value);
    JsonLine& field(std::string_view key, const std::vector<std::string>& values);
    // Inserts an already formatted JSON value (a number, an array, ...).
    JsonLine& raw(std::string_view key, std::string_view json);

    std::string str() const { return body_ + "}"; }

private:
    void key(std::string_view name);
    std::string body_ = "{";
};

} // namespace vz::player
