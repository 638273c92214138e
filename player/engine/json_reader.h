// Reads the one-line JSON objects of the engine connection (UTF-8). Only the top level is kept
// as fields; a nested object or array is kept as its JSON text. A line that is no valid JSON
// object gives nothing, whatever bytes it holds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vz::player {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Nested };
    Kind kind = Kind::Null;
    bool flag = false;
    double number = 0.0;
    std::string text; // a string's value, or the JSON text of a nested object or array
};

class JsonObject {
public:
    const JsonValue* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // The field as the type asked for, or the fallback when it is missing or of another type.
    std::string text(std::string_view key, std::string_view fallback = {}) const;
    int64_t integer(std::string_view key, int64_t fallback = 0) const;
    double number(std::string_view key, double fallback = 0.0) const;
    bool flag(std::string_view key, bool fallback = false) const;
    bool isString(std::string_view key) const;

    std::map<std::string, JsonValue, std::less<>> fields;
};

std::optional<JsonObject> parseJsonObject(std::string_view line);

} // namespace vz::player
