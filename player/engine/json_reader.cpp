/*
 * Turns one line of text into a map of fields by recursive descent. parseJsonObject drives a
 * Reader, a cursor over the text, and accepts the line when one object is read and nothing but
 * blanks follows it. The values of that object are decoded by readValue; a nested object or array
 * goes through skipNested, which checks it with the same routines and lets readValue keep its
 * text. The getters of JsonObject then answer from the map, with the fallback for a missing field
 * or one of another type.
 */
#include "player/engine/json_reader.h"

#include "player/script/utf8_codes.h"

#include <cmath>
#include <cstdlib>

namespace vz::player {

namespace {

// Deep enough for any message of the protocol; deeper input is refused rather than recursed into.
constexpr int kMaxDepth = 64;

// Holds a view and not a copy, so the text must outlive the reader. The position never passes
// s_.size(): substr would throw beyond it and the subtraction in readHex4 would wrap around. A
// false from a reading method ends the whole parse, so the cursor may then stand anywhere and the
// output may be half filled.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    bool atEnd() {
        skipBlanks();
        return i_ == s_.size();
    }

    bool readObject(JsonObject& out) {
        skipBlanks();
        if (!eat('{')) {
            return false;
        }
        skipBlanks();
        if (eat('}')) {
            return true;
        }
        // A comma must be followed by another key, so {"a":1,} fails: readKey finds the brace
        // where it needs a quote.
        for (;;) {
            std::string key;
            if (!readKey(key)) {
                return false;
            }
            JsonValue value;
            // Values of the outer object are at depth 1, so 64 levels of nesting below it are read
            // and the 65th is refused.
            if (!readValue(value, 1)) {
                return false;
            }
            // A repeated name overwrites the earlier field: {"a":1,"a":2} leaves 2.
            out.fields[std::move(key)] = std::move(value);
            skipBlanks();
            if (eat('}')) {
                return true;
            }
            if (!eat(',')) {
                return false;
            }
        }
    }

private:
    // A member's name and its colon.
    bool readKey(std::string& key) {
        skipBlanks();
        if (!readString(key)) {
            return false;
        }
        skipBlanks();
        return eat(':');
    }

    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) {
            ++i_;
        }
    }

    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    // Matches a prefix, not a whole word: "truex" is taken as true, and the x then fails in the
    // caller, which needs a comma or a closing bracket. Near the end substr gives a shorter view,
    // which compares unequal.
    bool eatWord(std::string_view word) {
        if (s_.substr(i_, word.size()) == word) {
            i_ += word.size();
            return true;
        }
        return false;
    }

    bool readValue(JsonValue& out, int depth) {
        skipBlanks();
        if (i_ >= s_.size()) {
            return false;
        }
        const char c = s_[i_];
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return readString(out.text);
        }
        if (c == '{' || c == '[') {
            // Remembered so that the kept text includes both brackets.
            const size_t start = i_;
            if (!skipNested(depth)) {
                return false;
            }
            out.kind = JsonValue::Kind::Nested;
            out.text.assign(s_.substr(start, i_ - start));
            return true;
        }
        if (eatWord("true")) {
            out.kind = JsonValue::Kind::Bool;
            out.flag = true;
            return true;
        }
        // The flag needs no assignment here, since a new JsonValue starts with false.
        if (eatWord("false")) {
            out.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (eatWord("null")) {
            out.kind = JsonValue::Kind::Null;
            return true;
        }
        return readNumber(out);
    }

    // Checks the form by hand before strtod sees it, because strtod on its own also takes
    // hexadecimal, "inf", "nan" and leading blanks. Digits are required before the point, after
    // the point and in the exponent.
    bool readNumber(JsonValue& out) {
        const size_t start = i_;
        eat('-');
        const size_t digits = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            ++i_;
        }
        if (i_ == digits) {
            return false;
        }
        if (eat('.')) {
            const size_t fraction = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
                ++i_;
            }
            if (i_ == fraction) {
                return false;
            }
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            // At most one sign is eaten; in "1e+-5" the minus is left over and the test for
            // exponent digits fails.
            if (!eat('+')) {
                eat('-');
            }
            const size_t exponent = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
                ++i_;
            }
            if (i_ == exponent) {
                return false;
            }
        }
        // strtod needs a terminated string, which a view into the line does not offer.
        const std::string text(s_.substr(start, i_ - start));
        out.kind = JsonValue::Kind::Number;
        out.number = std::strtod(text.c_str(), nullptr);
        // An exponent that is too large, as in 1e999, gives infinity and fails the parse.
        return std::isfinite(out.number);
    }

    // Reads exactly four hex digits: "00E9" runs through 0, 0, 14 and 14 * 16 + 9 = 233. The
    // cursor may have moved when it fails, so a caller must give up or restore it.
    bool readHex4(uint32_t& out) {
        if (s_.size() - i_ < 4) {
            return false;
        }
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hexDigitValue(s_[i_++]);
            if (d < 0) {
                return false;
            }
            out = out * 16 + static_cast<uint32_t>(d);
        }
        return true;
    }

    bool readString(std::string& out) {
        if (!eat('"')) {
            return false;
        }
        out.clear();
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') {
                return true;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) {
                return false;
            }
            const char e = s_[i_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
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
                uint32_t cp = 0;
                if (!readHex4(cp)) {
                    return false;
                }
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate pairs with the low one that follows; alone it is replaced.
                    uint32_t low = 0;
                    if (s_.substr(i_, 2) == "\\u") {
                        const size_t save = i_;
                        i_ += 2;
                        if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D <<
                            // 10) + 0x200 = 0x1F600.
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            i_ = save;
                            cp = 0xFFFD;
                        }
                    } else {
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    cp = 0xFFFD;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Skips a nested object or array, strings and all.
    bool skipNested(int depth) {
        // This method and readValue call each other, so the test here is what bounds the stack.
        if (depth > kMaxDepth) {
            return false;
        }
        const char open = s_[i_++];
        const char close = open == '{' ? '}' : ']';
        skipBlanks();
        if (eat(close)) {
            return true;
        }
        for (;;) {
            std::string key;
            // Array elements have no key; the names and values read here are checked and then
            // dropped.
            if (open == '{' && !readKey(key)) {
                return false;
            }
            JsonValue inner;
            if (!readValue(inner, depth + 1)) {
                return false;
            }
            skipBlanks();
            if (eat(close)) {
                return true;
            }
            if (!eat(',')) {
                return false;
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
};

} // namespace

const JsonValue* JsonObject::find(std::string_view key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

std::string JsonObject::text(std::string_view key, std::string_view fallback) const {
    const JsonValue* v = find(key);
    return v && v->kind == JsonValue::Kind::String ? v->text : std::string(fallback);
}

bool JsonObject::isString(std::string_view key) const {
    const JsonValue* v = find(key);
    return v && v->kind == JsonValue::Kind::String;
}

int64_t JsonObject::integer(std::string_view key, int64_t fallback) const {
    const JsonValue* v = find(key);
    // Written as a negated "less than" so that NaN would also give the fallback. The limit keeps
    // the cast within int64_t and lies below 2^53, up to which a double holds every whole number
    // exactly.
    if (!v || v->kind != JsonValue::Kind::Number || !(std::fabs(v->number) < 9.0e15)) {
        return fallback;
    }
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int64_t>(v->number);
}

double JsonObject::number(std::string_view key, double fallback) const {
    const JsonValue* v = find(key);
    return v && v->kind == JsonValue::Kind::Number ? v->number : fallback;
}

bool JsonObject::flag(std::string_view key, bool fallback) const {
    const JsonValue* v = find(key);
    return v && v->kind == JsonValue::Kind::Bool ? v->flag : fallback;
}

std::optional<JsonObject> parseJsonObject(std::string_view line) {
    Reader reader(line);
    JsonObject object;
    // atEnd must come second: it refuses text after the closing brace, such as a second object on
    // the same line.
    if (!reader.readObject(object) || !reader.atEnd()) {
        return std::nullopt;
    }
    return object;
}

} // namespace vz::player
