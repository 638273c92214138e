// Reads the stand-in player's transcript (docs/player-transcript.md): one JSON object per line.
// Each line's top-level fields are kept as texts: strings decoded, numbers, booleans and null as
// written, arrays and objects as their raw JSON. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vz::test {

namespace transcript_json {

inline void skipSpace(std::string_view text, std::size_t& at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
    }
}

inline void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

inline std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<std::uint32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<std::uint32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<std::uint32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// A string literal starting at text[at] == '"'; `at` ends after the closing quote.
inline std::optional<std::string> string(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= text.size()) {
            return std::nullopt;
        }
        switch (text[at]) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto code = hex4(text, at + 1);
            if (!code) {
                return std::nullopt;
            }
            at += 4;
            if (*code >= 0xD800 && *code < 0xDC00 && at + 2 < text.size() && text[at + 1] == '\\' &&
                text[at + 2] == 'u') {
                const auto low = hex4(text, at + 3);
                if (low && *low >= 0xDC00 && *low < 0xE000) {
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    at += 6;
                }
            }
            appendUtf8(out, *code);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Any value starting at text[at], as raw JSON (arrays and objects balanced, strings skipped over).
inline std::optional<std::string> raw(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            if (!string(text, at)) {
                return std::nullopt;
            }
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0) {
                break;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            break;
        }
        ++at;
    }
    if (depth != 0) {
        return std::nullopt;
    }
    std::string value(text.substr(start, at - start));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.pop_back();
    }
    return value;
}

} // namespace transcript_json

// One line of the transcript.
class TranscriptLine {
public:
    // Empty when the line is not a JSON object.
    static std::optional<TranscriptLine> parse(std::string_view line) {
        namespace j = transcript_json;
        TranscriptLine parsed;
        std::size_t at = 0;
        j::skipSpace(line, at);
        if (at >= line.size() || line[at] != '{') {
            return std::nullopt;
        }
        ++at;
        j::skipSpace(line, at);
        if (at < line.size() && line[at] == '}') {
            return parsed;
        }
        while (at < line.size()) {
            j::skipSpace(line, at);
            const auto key = j::string(line, at);
            j::skipSpace(line, at);
            if (!key || at >= line.size() || line[at] != ':') {
                return std::nullopt;
            }
            ++at;
            j::skipSpace(line, at);
            const auto value = at < line.size() && line[at] == '"' ? j::string(line, at) : j::raw(line, at);
            if (!value) {
                return std::nullopt;
            }
            parsed.fields_[*key] = *value;
            j::skipSpace(line, at);
            if (at < line.size() && line[at] == ',') {
                ++at;
                continue;
            }
            if (at < line.size() && line[at] == '}') {
                return parsed;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    bool has(const std::string& name) const { return fields_.count(name) != 0; }
    // The field's text, or the empty text when the line has no such field.
    std::string operator[](const std::string& name) const {
        const auto it = fields_.find(name);
        return it == fields_.end() ? std::string() : it->second;
    }
    std::string ev() const { return (*this)["ev"]; }
    // A numeric field ("t", "frame", "code"), or nothing.
    std::optional<double> number(const std::string& name) const {
        const auto it = fields_.find(name);
        if (it == fields_.end() || it->second.empty()) {
            return std::nullopt;
        }
        char* end = nullptr;
        const double value = std::strtod(it->second.c_str(), &end);
        return end != nullptr && *end == '\0' ? std::optional<double>(value) : std::nullopt;
    }
    // An array of strings ("args"); empty when the field is missing or holds something else.
    std::vector<std::string> list(const std::string& name) const {
        namespace j = transcript_json;
        std::vector<std::string> items;
        const std::string text = (*this)[name];
        std::size_t at = 0;
        j::skipSpace(text, at);
        if (at >= text.size() || text[at] != '[') {
            return {};
        }
        ++at;
        while (true) {
            j::skipSpace(text, at);
            if (at < text.size() && text[at] == ']') {
                return items;
            }
            const auto item = j::string(text, at);
            if (!item) {
                return {};
            }
            items.push_back(*item);
            j::skipSpace(text, at);
            if (at < text.size() && text[at] == ',') {
                ++at;
            }
        }
    }

private:
    std::map<std::string, std::string> fields_;
};

class Transcript {
public:
    Transcript() = default;
    explicit Transcript(std::string text) : text_(std::move(text)) {
        std::istringstream in(text_);
        std::string line;
        while (std::getline(in, line)) {
            if (auto parsed = TranscriptLine::parse(line)) {
                lines_.push_back(std::move(*parsed));
            } else if (!line.empty()) {
                ++unreadable_;
            }
        }
    }
    // The whole file as it is now (empty when there is none).
    static Transcript read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return Transcript(text.str());
    }

    const std::string& text() const { return text_; }
    const std::vector<TranscriptLine>& lines() const { return lines_; }
    // Lines that are not JSON objects (a player that writes a broken line shows up here).
    int unreadableLines() const { return unreadable_; }
    bool contains(std::string_view raw) const { return text_.find(raw) != std::string::npos; }

    // The lines of one kind ("call", "frame", "trace", ...), in order.
    std::vector<TranscriptLine> events(const std::string& ev) const {
        std::vector<TranscriptLine> out;
        for (const TranscriptLine& line : lines_) {
            if (line.ev() == ev) {
                out.push_back(line);
            }
        }
        return out;
    }
    // The "call" lines whose request invokes `name` (<invoke name="NAME" ...>), in order.
    std::vector<TranscriptLine> calls(const std::string& name) const {
        std::vector<TranscriptLine> out;
        const std::string key = "name=\"" + name + "\"";
        for (const TranscriptLine& line : lines_) {
            if (line.ev() == "call" && line["request"].find(key) != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
    // The answers the movie received for the calls of `name`, in order.
    std::vector<std::string> answersFor(const std::string& name) const {
        std::vector<std::string> out;
        for (const TranscriptLine& line : calls(name)) {
            out.push_back(line["answer"]);
        }
        return out;
    }
    // The first line of kind `ev` whose field `name` is `value`, if any.
    std::optional<TranscriptLine> find(const std::string& ev, const std::string& name,
                                       const std::string& value) const {
        for (const TranscriptLine& line : lines_) {
            if (line.ev() == ev && line[name] == value) {
                return line;
            }
        }
        return std::nullopt;
    }
    // The movie entered its first frame (start-up measurements stop there).
    bool firstFrameShown() const { return find("frame", "frame", "1").has_value(); }

private:
    std::string text_;
    std::vector<TranscriptLine> lines_;
    int unreadable_ = 0;
};

} // namespace vz::test
