/*
 * Appends each name and value to an object text whose closing brace str() adds to a copy, so
 * fields can still be added after it was read.
 */
#include "player/script/json_line.h"

namespace vz::player {

void JsonLine::key(std::string_view name) {
    // The text starts as the opening brace alone, so more than one character means that a field
    // precedes and a comma is due.
    if (body_.size() > 1) {
        body_ += ',';
    }
    appendJsonString(body_, name);
    body_ += ':';
}

JsonLine& JsonLine::field(std::string_view name, std::string_view value) {
    key(name);
    appendJsonString(body_, value);
    return *this;
}

JsonLine& JsonLine::field(std::string_view name, int64_t value) {
    key(name);
    body_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::field(std::string_view name, bool value) {
    key(name);
    body_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::field(std::string_view name, const std::vector<std::string>& values) {
    key(name);
    body_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) {
            body_ += ',';
        }
        appendJsonString(body_, values[i]);
    }
    body_ += ']';
    return *this;
}

JsonLine& JsonLine::raw(std::string_view name, std::string_view json) {
    key(name);
    // Copied unchecked: the caller must pass one complete JSON value.
    body_ += json;
    return *this;
}

} // namespace vz::player
