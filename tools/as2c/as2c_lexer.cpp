/*
 * Turns source text into a flat token list in one forward pass. The loop in run() skips white
 * space and comments, then picks the name, number, string or punctuator branch from the first
 * bytes of what follows. The branches share one cursor: i_ is the byte offset, line_ and col_ are
 * the position reported in errors, and advance() moves them together. A malformed token throws
 * CompileError, so a caller gets either the complete list, closed by an End token, or nothing.
 */
#include "tools/as2c/as2c_lexer.h"

#include <cmath>
#include <cstdlib>

namespace vz::as2c {
namespace {

// Longest first, so that ">>>=" wins over ">>" and ">".
constexpr std::string_view kPunctuators[] = {
    ">>>=", "===", "!==", ">>>", "<<=", ">>=", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
    "*=",   "/=",  "%=",  "&=",  "|=",  "^=",  "<<", ">>", "{",  "}",  "(",  ")",  "[",  "]",  ";",  ",",
    "<",    ">",   "+",   "-",   "*",   "/",   "%",  "&",  "|",  "^",  "!",  "~",  "?",  ":",  "=",  ".",
};

// Every byte from 0x80 up counts as a name character, so non-ASCII names pass through without
// being decoded. The cast matters because plain char may be signed, which would make such bytes
// negative.
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Writes one, two or three bytes, which is enough for code points up to 0xFFFF, the largest value
// four hex digits can give. For example 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Holds only a view of the source, which must stay alive while run() works. Names and strings are
// copied into the tokens, so the result does not depend on it afterwards.
class Lexer {
public:
    explicit Lexer(std::string_view s) : src_(s) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            bool newline = skipSpace();
            Token t;
            t.pos = pos();
            t.newlineBefore = newline;
            if (i_ >= src_.size()) {
                // The token still has its default kind, End. The parser relies on this last
                // element: peeking past the end of the list returns it again.
                out.push_back(t);
                return out;
            }
            char c = src_[i_];
            if (isNameStart(c)) {
                size_t start = i_;
                while (i_ < src_.size() && (isNameStart(src_[i_]) || isDigit(src_[i_])))
                    advance();
                t.kind = TokenKind::Name;
                t.text = std::string(src_.substr(start, i_ - start));
            } else if (isDigit(c) || (c == '.' && i_ + 1 < src_.size() && isDigit(src_[i_ + 1]))) {
                t.kind = TokenKind::Number;
                t.number = readNumber(t.pos);
            } else if (c == '"' || c == '\'') {
                t.kind = TokenKind::String;
                t.text = readString(t.pos);
            } else {
                t.kind = TokenKind::Punct;
                bool found = false;
                // The first match wins, so the order of the table decides. Near the end of the
                // source substr() returns fewer characters, which simply compare unequal to a
                // longer punctuator.
                for (std::string_view p : kPunctuators) {
                    if (src_.substr(i_, p.size()) == p) {
                        t.text = std::string(p);
                        for (size_t k = 0; k < p.size(); ++k)
                            advance();
                        found = true;
                        break;
                    }
                }
                if (!found)
                    throw CompileError{t.pos, std::string("unexpected character '") + c + "'"};
            }
            out.push_back(std::move(t));
        }
    }

private:
    SourcePos pos() const { return {line_, col_}; }

    // Needs i_ to be inside the source, because it reads the byte it steps over; callers check
    // that first.
    void advance() {
        if (src_[i_] == '\n') {
            ++line_;
            col_ = 1;
        } else if ((static_cast<unsigned char>(src_[i_]) & 0xC0) != 0x80) {
            ++col_; // count characters, not UTF-8 continuation bytes
        }
        ++i_;
    }

    // Skips white space and comments; reports whether a line break was crossed.
    bool skipSpace() {
        bool newline = false;
        while (i_ < src_.size()) {
            char c = src_[i_];
            if (c == '\n') {
                newline = true;
                advance();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                advance();
            } else if (c == '/' && i_ + 1 < src_.size() && src_[i_ + 1] == '/') {
                // Stops in front of the line break, so that the next round of the outer loop sees
                // it and sets newline.
                while (i_ < src_.size() && src_[i_] != '\n')
                    advance();
            } else if (c == '/' && i_ + 1 < src_.size() && src_[i_ + 1] == '*') {
                // Kept for the error: an unterminated comment is reported where it opens, not at
                // the end of the file.
                SourcePos start = pos();
                advance();
                advance();
                while (i_ < src_.size() &&
                       !(src_[i_] == '*' && i_ + 1 < src_.size() && src_[i_ + 1] == '/')) {
                    if (src_[i_] == '\n')
                        newline = true;
                    advance();
                }
                if (i_ >= src_.size())
                    throw CompileError{start, "unterminated comment"};
                advance();
                advance();
            } else if (i_ == 0 && src_.substr(0, 3) == "\xEF\xBB\xBF") {
                // Set directly instead of through advance(), so the mark takes up no column and
                // the first visible character is still at column 1.
                i_ = 3; // byte order mark
            } else {
                break;
            }
        }
        return newline;
    }

    // Only finds where the number ends; strtoull or strtod converts the collected text. A leading
    // zero does not mean octal: 010 is ten.
    double readNumber(SourcePos start) {
        size_t begin = i_;
        if (src_[i_] == '0' && i_ + 1 < src_.size() && (src_[i_ + 1] == 'x' || src_[i_ + 1] == 'X')) {
            advance();
            advance();
            size_t digits = i_;
            while (i_ < src_.size() && isHex(src_[i_]))
                advance();
            if (i_ == digits)
                throw CompileError{start, "hexadecimal number without digits"};
            return static_cast<double>(
                std::strtoull(std::string(src_.substr(digits, i_ - digits)).c_str(), nullptr, 16));
        }
        // Takes no digits for a number such as .5, which run() lets in only when a digit follows
        // the point.
        while (i_ < src_.size() && isDigit(src_[i_]))
            advance();
        if (i_ < src_.size() && src_[i_] == '.') {
            advance();
            while (i_ < src_.size() && isDigit(src_[i_]))
                advance();
        }
        if (i_ < src_.size() && (src_[i_] == 'e' || src_[i_] == 'E')) {
            advance();
            if (i_ < src_.size() && (src_[i_] == '+' || src_[i_] == '-'))
                advance();
            size_t digits = i_;
            while (i_ < src_.size() && isDigit(src_[i_]))
                advance();
            if (i_ == digits)
                throw CompileError{start, "number with an empty exponent"};
        }
        // Makes 3px an error instead of the number 3 followed by the name px. The position is that
        // of the offending character, not the start of the number.
        if (i_ < src_.size() && isNameStart(src_[i_]))
            throw CompileError{pos(), "a name may not follow a number directly"};
        return std::strtod(std::string(src_.substr(begin, i_ - begin)).c_str(), nullptr);
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. The other kind
    // of quote is ordinary text inside, and the result holds the decoded value without quotes.
    std::string readString(SourcePos start) {
        char quote = src_[i_];
        advance();
        std::string out;
        for (;;) {
            if (i_ >= src_.size() || src_[i_] == '\n')
                throw CompileError{start, "unterminated string"};
            char c = src_[i_];
            if (c == quote) {
                advance();
                return out;
            }
            if (c != '\\') {
                // Bytes are copied as they are, so UTF-8 text in the source reaches the token
                // unchanged.
                out += c;
                advance();
                continue;
            }
            // Position of the backslash, used when the hex digits after it are wrong.
            SourcePos escPos = pos();
            advance();
            if (i_ >= src_.size())
                throw CompileError{start, "unterminated string"};
            char e = src_[i_];
            advance();
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '0':
                // A single zero byte, with no octal reading: \012 gives that byte followed by the
                // characters 1 and 2.
                out += '\0';
                break;
            case 'x':
            case 'u': {
                // The digit count is exact, so \x4 before a closing quote is an error. The value
                // is a code point, not a raw byte: \xE9 is appended as the two UTF-8 bytes C3 A9.
                int count = e == 'x' ? 2 : 4;
                unsigned cp = 0;
                for (int k = 0; k < count; ++k) {
                    if (i_ >= src_.size() || !isHex(src_[i_]))
                        throw CompileError{escPos, std::string("bad \\") + e + " escape"};
                    // Adds one hex digit at a time: for \x41 cp goes from 0 to 4 and then to 4 *
                    // 16 + 1 = 65, the letter A.
                    cp = cp * 16 +
                         static_cast<unsigned>(std::strtoul(std::string(1, src_[i_]).c_str(), nullptr, 16));
                    advance();
                }
                if (cp == 0) {
                    out += '\0';
                } else {
                    appendUtf8(out, cp);
                }
                break;
            }
            default:
                out += e;
                break; // \\, \", \' and any other character stand for themselves
            }
        }
    }

    std::string_view src_;
    size_t i_ = 0;
    int line_ = 1;
    int col_ = 1;
};

} // namespace

std::vector<Token> tokenize(std::string_view source) {
    return Lexer(source).run();
}

} // namespace vz::as2c
