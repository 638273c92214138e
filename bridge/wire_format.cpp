#include "bridge/wire_format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <utility>

namespace vz {

std::wstring replaceAll(std::wstring text, std::wstring_view from, std::wstring_view to) {
    if (from.empty()) {
        return text;
    }
    std::size_t pos = text.find(from);
    while (pos != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        pos = text.find(from, pos + to.size());
    }
    return text;
}

std::vector<std::wstring> splitText(std::wstring_view text, std::wstring_view delimiter) {
    std::vector<std::wstring> pieces;
    if (delimiter.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text.find(delimiter, start);
        if (pos == std::wstring_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
}

std::wstring joinText(const std::vector<std::wstring>& parts, std::wstring_view delimiter) {
    std::wstring out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) {
            out += delimiter;
        }
        out += parts[i];
    }
    return out;
}

namespace {

bool enclosedInQuotes(std::wstring_view text) {
    return text.size() >= 2 && text.front() == L'"' && text.back() == L'"';
}

// Plain loops instead of the library's search and compare: the texts of a call are short, and
// there the library's calls per candidate cost more than the comparisons themselves.
bool sameText(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Where `pattern` (not empty) first occurs in `text` at or after `from`, or npos. The first
// character is looked for with the library (one vectorised pass), the rest compared in place.
std::size_t findText(std::wstring_view text, std::wstring_view pattern, std::size_t from = 0) {
    constexpr auto npos = std::wstring_view::npos;
    if (pattern.size() > text.size()) {
        return npos;
    }
    const std::size_t last = text.size() - pattern.size();
    for (std::size_t i = from; i <= last; ++i) {
        i = text.find(pattern[0], i);
        if (i == npos || i > last) {
            return npos;
        }
        if (sameText(text.substr(i + 1, pattern.size() - 1), pattern.substr(1))) {
            return i;
        }
    }
    return npos;
}

// A set of characters between '"' and '\\' (the ones the wire formats look for) as a bit per
// character from '"' on, so that a text's ordinary characters are passed with one test each.
struct CharacterSet {
    std::uint64_t bits;
};
constexpr wchar_t kSetBase = L'"';
constexpr CharacterSet characterSet(std::wstring_view characters) {
    std::uint64_t bits = 0;
    for (const wchar_t c : characters) {
        bits |= std::uint64_t{1} << static_cast<unsigned>(c - kSetBase);
    }
    return {bits};
}
inline bool isOneOf(wchar_t c, CharacterSet set) {
    const auto offset = static_cast<std::uint32_t>(c) - static_cast<std::uint32_t>(kSetBase);
    return offset < 64 && ((set.bits >> offset) & 1) != 0;
}
// What the argument split stops at: the comma, "&quot;" and the starts of the tokens.
constexpr CharacterSet kSplitCharacters = characterSet(L",&@");
// What the result encoding replaces.
constexpr CharacterSet kEncodedCharacters = characterSet(L"\"<>\\");

// The texts found between two '@'s of a token, as small codes so that tokens compare cheaply.
enum FieldCode : std::uint8_t { kOtherField, kCo, kDq, kQ, kC, kAmp };

FieldCode fieldCode(const wchar_t* field, std::size_t size) {
    switch (size) {
    case 1:
        return field[0] == L'q' ? kQ : field[0] == L'c' ? kC : kOtherField;
    case 2:
        return field[0] == L'c' && field[1] == L'o'   ? kCo
               : field[0] == L'd' && field[1] == L'q' ? kDq
                                                      : kOtherField;
    case 3:
        return field[0] == L'a' && field[1] == L'm' && field[2] == L'p' ? kAmp : kOtherField;
    default:
        return kOtherField;
    }
}

// An argument's tokens, in the order they are replaced: "&apos;", then the tokens between '@'s,
// then "&lt;", "&gt;" and last "@amp@". A '@' token is written as the texts between its '@'s.
struct AtToken {
    FieldCode fields[3];
    std::size_t fieldCount;
    std::wstring_view replacement;
};
constexpr AtToken kAtTokens[] = {
    {{kCo}, 1, L","}, {{kDq}, 1, L"\""}, {{kQ, kC, kQ}, 3, L"\"c\""}, {{kC, kQ, kC}, 3, L"\",\""},
    {{kC}, 1, L","},  {{kQ}, 1, L"\""},  {{kAmp}, 1, L"&"},
};
constexpr std::uint8_t kAtTokenCount = static_cast<std::uint8_t>(sizeof(kAtTokens) / sizeof(kAtTokens[0]));

// What the one-field token of a field code ("@co@", "@dq@", "@c@", "@q@", "@amp@") becomes.
std::wstring_view singleFieldReplacement(FieldCode code) {
    switch (code) {
    case kCo:
    case kC:
        return L",";
    case kDq:
    case kQ:
        return L"\"";
    case kAmp:
        return L"&";
    default:
        return {};
    }
}

constexpr std::uint8_t kFreeAt = 0xFF;  // a '@' no token has taken
constexpr std::uint8_t kTakenAt = 0xFE; // a '@' inside or at the end of a replaced token

// The length of the '&' token at `at` ("&apos;", "&lt;" or "&gt;") and its character, or 0.
std::size_t ampersandToken(const wchar_t* at, std::size_t available, wchar_t& replacement) {
    if (available >= 4 && at[2] == L't' && at[3] == L';' && (at[1] == L'l' || at[1] == L'g')) {
        replacement = at[1] == L'l' ? L'<' : L'>';
        return 4;
    }
    if (available >= 6 && at[1] == L'a' && at[2] == L'p' && at[3] == L'o' && at[4] == L's' && at[5] == L';') {
        replacement = L'\'';
        return 6;
    }
    return 0;
}

// Replaces the tokens of the `size` characters at `data` in place and gives their new length,
// with the effect of replacing each token all over the text in turn (left to right, replaced text
// never searched again), in one pass over the text.
// Why one pass gives the same text: no replacement holds a '@' or creates a token a later step
// would see (the '&' of "@amp@" comes last), and a token's text between two '@'s never holds a
// '&', so the '&' tokens and the '@' tokens never overlap and the '&' tokens can be replaced
// where they are met. A '@' token starts and ends at a '@' and each step takes the leftmost
// tokens whose '@'s no earlier replacement used: that is worked out over the '@' positions alone,
// step by step, and the text is then rewritten once.
std::size_t unescapeTokens(wchar_t* const data, const std::size_t size) {
    // The '@' positions, their states and the codes of the texts between them: on the stack for
    // the usual few; past 32 they are allocated once the first pass has counted them, and a
    // second pass records the positions.
    constexpr std::size_t kLocal = 32;
    std::size_t localAts[kLocal];
    std::uint8_t localStates[kLocal];
    FieldCode localCodes[kLocal];
    std::vector<std::size_t> heapAts;
    std::vector<std::uint8_t> heapStates;
    std::vector<FieldCode> heapCodes;
    std::size_t* ats = localAts;
    std::uint8_t* state = localStates; // per '@': kFreeAt, kTakenAt or the token starting there
    FieldCode* code = localCodes;      // per '@' but the last: the text up to the next '@'
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == L'@') {
            if (n < kLocal) {
                ats[n] = i;
            }
            ++n;
        }
    }
    if (n > kLocal) {
        heapAts.resize(n);
        heapStates.resize(n);
        heapCodes.resize(n);
        ats = heapAts.data();
        state = heapStates.data();
        code = heapCodes.data();
        std::size_t k = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == L'@') {
                ats[k++] = i;
            }
        }
    }
    unsigned present = 0; // a bit per field code found: a token whose fields are not all there is skipped
    for (std::size_t k = 0; k < n; ++k) {
        state[k] = kFreeAt;
        if (k + 1 < n) {
            code[k] = fieldCode(data + ats[k] + 1, ats[k + 1] - ats[k] - 1);
            present |= 1u << code[k];
        }
    }
    for (std::uint8_t t = 0; t < kAtTokenCount && n > 1; ++t) {
        const AtToken& token = kAtTokens[t];
        const std::size_t k = token.fieldCount;
        bool possible = true;
        for (std::size_t f = 0; f < k; ++f) {
            possible = possible && (present & (1u << token.fields[f])) != 0;
        }
        if (!possible) {
            continue;
        }
        const FieldCode first = token.fields[0];
        for (std::size_t j = 0; j + k < n;) {
            // Most '@'s do not start this token: their first field tells at once.
            bool match = code[j] == first && state[j] == kFreeAt && state[j + k] == kFreeAt;
            for (std::size_t f = 1; match && f < k; ++f) {
                match = code[j + f] == token.fields[f] && state[j + f] == kFreeAt;
            }
            if (!match) {
                ++j;
                continue;
            }
            state[j] = t;
            for (std::size_t f = 1; f <= k; ++f) {
                state[j + f] = kTakenAt;
            }
            j += k + 1; // the search goes on after the replaced text
        }
    }
    // Rewritten in place: every replacement is shorter than its token.
    std::size_t out = 0;
    std::size_t at = 0; // index of the next '@' not yet passed
    for (std::size_t i = 0; i < size;) {
        const wchar_t c = data[i];
        if (c == L'@') {
            if (state[at] < kAtTokenCount) {
                const AtToken& token = kAtTokens[state[at]];
                for (wchar_t r : token.replacement) {
                    data[out++] = r;
                }
                at += token.fieldCount;
                i = ats[at] + 1;
                ++at;
                continue;
            }
            ++at;
        } else if (c == L'&') {
            wchar_t replacement = 0;
            if (const std::size_t length = ampersandToken(data + i, size - i, replacement)) {
                data[out++] = replacement;
                i += length;
                continue;
            }
        }
        data[out++] = c;
        ++i;
    }
    return out;
}

// The code of the field after the '@' at `at` when a '@' closes it within three characters
// (`close` is set to that '@'), else kOtherField: no token has a longer field.
FieldCode fieldAfter(const wchar_t* data, std::size_t size, std::size_t at, std::size_t& close) {
    const std::size_t limit = std::min(size, at + 5); // '@', up to three characters, '@'
    for (std::size_t i = at + 1; i < limit; ++i) {
        if (data[i] == L'@') {
            close = i;
            return fieldCode(data + at + 1, i - at - 1);
        }
    }
    return kOtherField;
}

// Unescapes an argument in place. The usual argument's '@' tokens stand apart: the field after
// each is no token's. Then each token is the one its field names, wherever it is, and one pass
// replaces them as it meets them. Where two tokens' fields meet, the order of the replacement
// steps decides between them (and only such neighbours make the three-field tokens): from that
// '@' on, the tokens are worked out the general way. The part before it is finished already:
// no token of the general way reaches back over a '@' whose field before it is no token's.
void unescapeArgument(std::wstring& text) {
    wchar_t* const data = text.data();
    const std::size_t size = text.size();
    std::size_t out = 0;
    for (std::size_t i = 0; i < size;) {
        const wchar_t c = data[i];
        if (c == L'&') {
            wchar_t replacement = 0;
            if (const std::size_t length = ampersandToken(data + i, size - i, replacement)) {
                data[out++] = replacement;
                i += length;
                continue;
            }
        } else if (c == L'@') {
            std::size_t close = 0;
            const FieldCode code = fieldAfter(data, size, i, close);
            if (code != kOtherField) {
                std::size_t nextClose = 0;
                if (fieldAfter(data, size, close, nextClose) != kOtherField) {
                    std::copy(data + i, data + size, data + out);
                    text.resize(out + unescapeTokens(data + out, size - i));
                    return;
                }
                for (const wchar_t r : singleFieldReplacement(code)) {
                    data[out++] = r;
                }
                i = close + 1;
                continue;
            }
        }
        data[out++] = c;
        ++i;
    }
    text.resize(out);
}

bool isQuotEntity(const wchar_t* at, std::size_t available) {
    return available >= 6 && at[1] == L'q' && at[2] == L'u' && at[3] == L'o' && at[4] == L't' &&
           at[5] == L';';
}

// The argument piece that starts at `from`, appended to `out`: copied with every "&quot;" dropped
// (a comma is never part of one, and a dropped "&quot;" cannot join its neighbours into a new one
// because the scan never looks back), then unescaped. Returns the index of the comma that ends
// the piece, or the text's size.
std::size_t decodePiece(const wchar_t* data, std::size_t size, std::size_t from, std::wstring& out) {
    bool mayHoldTokens = false; // every token starts with '&' or '@'
    std::size_t runFrom = from;
    std::size_t i = from;
    while (i < size) {
        const wchar_t c = data[i];
        if (!isOneOf(c, kSplitCharacters)) {
            ++i;
        } else if (c == L',') {
            break;
        } else if (c == L'&' && isQuotEntity(data + i, size - i)) {
            if (i > runFrom) {
                out.append(data + runFrom, i - runFrom);
            }
            i += 6;
            runFrom = i;
        } else {
            mayHoldTokens = true;
            ++i;
        }
    }
    out.append(data + runFrom, i - runFrom);
    if (mayHoldTokens) {
        unescapeArgument(out);
    }
    return i;
}

} // namespace

std::wstring makeArrayResult(std::wstring_view text, std::wstring_view delimiter) {
    if (text.empty()) {
        return L"[]";
    }
    if (enclosedInQuotes(text)) {
        text = text.substr(1, text.size() - 2);
    }
    std::vector<std::wstring> pieces = splitText(text, delimiter);
    for (std::wstring& piece : pieces) {
        piece = L"\"" + replaceAll(std::move(piece), L"\"", L"@q@") + L"\"";
    }
    return L"[" + joinText(pieces, L",") + L"]";
}

std::wstring unquoteArgument(std::wstring_view text) {
    if (enclosedInQuotes(text)) {
        return std::wstring(text.substr(1, text.size() - 2));
    }
    return std::wstring(text);
}

std::wstring escapeQuotedResult(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    appendEscapedQuotedResult(out, text);
    return out;
}

void appendEscapedQuotedResult(std::wstring& out, std::wstring_view text) {
    if (!enclosedInQuotes(text)) {
        out += text;
        return;
    }
    for (const wchar_t c : text) {
        if (c == L'"') {
            out += L"@q@";
        } else {
            out += c;
        }
    }
}

bool mentionsPelk(std::wstring_view request) {
    return findText(request, L"pelk.") != std::wstring_view::npos;
}

namespace {

constexpr std::wstring_view kStringOpen = L"<string>";
constexpr std::wstring_view kStringClose = L"</string>";

// True when `text` holds `literal` at `at`. The loop of a length known when compiled, without an
// early exit, becomes a few vector compares in place (`==` on views, or memcmp, is a library call).
template <std::size_t N> bool literalAt(std::wstring_view text, std::size_t at, const wchar_t (&literal)[N]) {
    constexpr std::size_t length = N - 1;
    if (at > text.size() || text.size() - at < length) {
        return false;
    }
    const wchar_t* from = text.data() + at;
    bool same = true;
    for (std::size_t i = 0; i < length; ++i) {
        same &= from[i] == literal[i];
    }
    return same;
}

// Cuts a request laid out the way players write it,
// `<invoke name="NAME" returntype="xml"><arguments><string>ID</string><string>PARAMETERS</string>`,
// with three searches where the general cut makes eight, and gives the same pieces: with no '<'
// in the name, the first "<string>" is the one after "<arguments>", and with the form id followed
// by "</string><string>" the second one is there too. False for any other layout.
bool cutPlayerRequest(std::wstring_view request, CallRequest& out) {
    static constexpr wchar_t head[] = L"<invoke name=\"";
    static constexpr wchar_t afterName[] = L"\" returntype=\"xml\"><arguments><string>";
    static constexpr wchar_t betweenArguments[] = L"</string><string>";
    static constexpr wchar_t closeTag[] = L"</string>";
    constexpr std::size_t nameFrom = std::size(head) - 1;
    if (!literalAt(request, 0, head)) {
        return false;
    }
    const std::size_t quote = request.find(L'"', nameFrom);
    if (quote == std::wstring_view::npos ||
        request.substr(nameFrom, quote - nameFrom).find(L'<') != std::wstring_view::npos ||
        !literalAt(request, quote, afterName)) {
        return false;
    }
    const std::size_t formIdFrom = quote + std::size(afterName) - 1;
    std::size_t formIdTo = formIdFrom;
    while (formIdTo < request.size() && request[formIdTo] != L'<') {
        ++formIdTo;
    }
    if (!literalAt(request, formIdTo, betweenArguments)) {
        return false;
    }
    const std::size_t paramFrom = formIdTo + std::size(betweenArguments) - 1;
    out.name = request.substr(nameFrom, quote - nameFrom);
    out.formIdText = request.substr(formIdFrom, formIdTo - formIdFrom);
    // The parameter text ends at the next "</string>": each '<' found is compared in place.
    std::size_t paramTo = request.find(L'<', paramFrom);
    while (paramTo != std::wstring_view::npos && !literalAt(request, paramTo, closeTag)) {
        paramTo = request.find(L'<', paramTo + 1);
    }
    if (paramTo != std::wstring_view::npos) {
        out.paramText = request.substr(paramFrom, paramTo - paramFrom);
    }
    return true;
}

} // namespace

CallRequest parseCallRequest(std::wstring_view request) {
    constexpr std::wstring_view open = kStringOpen;
    constexpr std::wstring_view close = kStringClose;
    constexpr auto npos = std::wstring_view::npos;
    CallRequest out;
    if (cutPlayerRequest(request, out)) {
        return out;
    }

    // The name: between the first double quote and the next one.
    const std::size_t quote1 = request.find(L'"');
    const std::size_t quote2 = quote1 == npos ? npos : request.find(L'"', quote1 + 1);
    if (quote2 != npos) {
        out.name = request.substr(quote1 + 1, quote2 - quote1 - 1);
    }

    // The first argument: the form id text.
    const std::size_t open1 = findText(request, open);
    std::size_t close1 = npos;
    if (open1 != npos) {
        close1 = findText(request, close, open1 + open.size());
        if (close1 != npos) {
            out.formIdText = request.substr(open1 + open.size(), close1 - open1 - open.size());
        }
    }

    // Where the search for the second argument starts. The players' callers rely on these
    // cutting rules for incomplete first arguments: 9 after a complete first argument's
    // "</string>"; position 8 when its "</string>" is missing; 9 after the name's closing quote
    // when there is no "<string>" at all; else position 9.
    std::size_t from;
    if (open1 != npos) {
        from = close1 != npos ? close1 + close.size() : 8;
    } else if (quote2 != npos) {
        from = quote2 + 9;
    } else {
        from = 9;
    }
    if (from <= request.size()) {
        const std::size_t open2 = findText(request, open, from);
        if (open2 != npos) {
            const std::size_t close2 = findText(request, close, open2 + open.size());
            if (close2 != npos) {
                out.paramText = request.substr(open2 + open.size(), close2 - open2 - open.size());
            }
        }
    }
    return out;
}

std::vector<std::wstring> decodeArguments(std::wstring_view paramText) {
    std::vector<std::wstring> arguments;
    decodeArgumentsInto(paramText, arguments);
    return arguments;
}

void decodeArgumentsInto(std::wstring_view paramText, std::vector<std::wstring>& arguments) {
    static constexpr wchar_t escapedMarker[] = L"&lt;{loam}&gt;";
    // Players put the marker first: the search is needed only when it is not there.
    std::size_t marker = literalAt(paramText, 0, escapedMarker) ? 0 : findText(paramText, escapedMarker);
    std::size_t markerSize = std::size(escapedMarker) - 1;
    if (marker == std::wstring_view::npos) {
        marker = findText(paramText, L"<{loam}>");
        markerSize = 8;
    }
    if (marker == std::wstring_view::npos) {
        arguments.clear();
        return;
    }
    // Every "&quot;" is dropped, the rest split at commas and each piece unescaped.
    const std::wstring_view rest = paramText.substr(marker + markerSize);
    const wchar_t* const data = rest.data();
    const std::size_t size = rest.size();
    std::size_t piece = 0;
    for (std::size_t from = 0;; ++piece) {
        if (piece == arguments.size()) {
            arguments.emplace_back();
        }
        std::wstring& argument = arguments[piece];
        argument.clear();
        const std::size_t end = decodePiece(data, size, from, argument);
        if (end == size) {
            break;
        }
        from = end + 1;
    }
    arguments.resize(piece + 1);
}

namespace {

// Copies a short text (a tag or a replacement) with a plain loop: for a few characters that is
// cheaper than the library's copy, a call out for a length not known when compiled.
wchar_t* copyShortText(std::wstring_view text, wchar_t* write) {
    for (const wchar_t c : text) {
        *write++ = c;
    }
    return write;
}

} // namespace

// One pass with the effect of these steps in order: a leading and a trailing double quote become
// "&quot;"; unless the text (after that) starts with '[' or ends with ']', every other double
// quote becomes "@q@"; '<', '>' and the double quotes left become "&lt;", "&gt;", "&quot;"; on
// the bridge route every backslash is doubled. No step's replacement holds a character a later
// step replaces, so each character can be written once.
void appendEncodedResult(std::wstring& out, std::wstring_view result, bool bridgeRoute,
                         std::wstring_view prefix, std::wstring_view suffix) {
    if (result.empty()) {
        out += prefix;
        out += suffix;
        return;
    }
    const std::size_t last = result.size() - 1;
    const bool leadingQuote = result.front() == L'"';
    const bool trailingQuote = last > 0 && result.back() == L'"';
    // The first and last characters after the quotes at the ends became "&quot;".
    const wchar_t front = leadingQuote ? L'&' : result.front();
    const wchar_t back = trailingQuote || (last == 0 && leadingQuote) ? L';' : result.back();
    const std::wstring_view innerQuote = front != L'[' && back != L']' ? L"@q@" : L"&quot;";
    auto replacementAt = [&](std::size_t i) -> std::wstring_view {
        switch (result[i]) {
        case L'"':
            return (i == 0 && leadingQuote) || (i == last && trailingQuote) ? L"&quot;" : innerQuote;
        case L'<':
            return L"&lt;";
        case L'>':
            return L"&gt;";
        case L'\\':
            return bridgeRoute ? L"\\\\" : L"";
        default:
            return {};
        }
    };
    // Every character written once into `out` grown once: no append per replaced character.
    auto writeEncoded = [&](wchar_t* write) {
        for (std::size_t i = 0; i < result.size(); ++i) {
            const wchar_t c = result[i];
            const std::wstring_view replacement =
                isOneOf(c, kEncodedCharacters) ? replacementAt(i) : std::wstring_view();
            if (replacement.empty()) {
                *write++ = c;
            } else {
                write = copyShortText(replacement, write);
            }
        }
        return write;
    };
    // A short result is written in one pass into a buffer on the stack with room for its longest
    // encoding (every character "&quot;") and appended from there: `out` grows once, to the exact
    // size, and nothing is filled twice. A long one is measured first and written in place.
    constexpr std::size_t kLongestReplacement = 6;
    constexpr std::size_t kMeasuredFrom = 256;
    if (result.size() < kMeasuredFrom && prefix.size() + suffix.size() <= kMeasuredFrom) {
        wchar_t buffer[kMeasuredFrom * (kLongestReplacement + 1)];
        wchar_t* write = writeEncoded(copyShortText(prefix, buffer));
        write = copyShortText(suffix, write);
        out.append(buffer, static_cast<std::size_t>(write - buffer));
        return;
    }
    const std::size_t start = out.size();
    std::size_t growth = 0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (isOneOf(result[i], kEncodedCharacters)) {
            const std::size_t replacementSize = replacementAt(i).size();
            growth += replacementSize > 0 ? replacementSize - 1 : 0;
        }
    }
    out.resize(start + prefix.size() + result.size() + growth + suffix.size());
    wchar_t* write = copyShortText(prefix, out.data() + start);
    write = growth == 0 ? std::copy(result.begin(), result.end(), write) : writeEncoded(write);
    copyShortText(suffix, write);
}

std::wstring encodeResultText(std::wstring_view result, bool bridgeRoute) {
    std::wstring out;
    appendEncodedResult(out, result, bridgeRoute);
    return out;
}

std::wstring wrapAnswer(std::wstring_view encoded) {
    std::wstring answer;
    answer.reserve(encoded.size() + 17);
    answer += L"<string>";
    answer += encoded;
    answer += L"</string>";
    return answer;
}

std::wstring joinMovieArguments(std::wstring_view argumentText, std::wstring_view delimiter) {
    return joinText(splitText(argumentText, delimiter), kCallSeparator);
}

std::wstring buildFunctionInvoke(std::wstring_view functionName, std::wstring_view argumentText,
                                 std::wstring_view delimiter) {
    std::wstring text = L"<invoke name=\"";
    text += functionName;
    text += L"\" returntype=\"xml\"><arguments>";
    for (const std::wstring& piece : splitText(argumentText, delimiter)) {
        text += L"<string>";
        text += piece;
        text += L"</string>";
    }
    text += L"</arguments></invoke>";
    return text;
}

std::wstring buildEventCallbackInvoke(std::wstring_view functionName, std::wstring_view joinedArguments) {
    std::wstring text = L"<invoke name=\"PELKAS3EVENTCALLBACK\"><arguments><string>";
    text += buildCallFunctionValue(functionName, joinedArguments);
    text += L"</string></arguments></invoke>";
    return text;
}

std::wstring buildCallFunctionValue(std::wstring_view functionName, std::wstring_view joinedArguments) {
    std::wstring value(functionName);
    value += kCallSeparator;
    value += joinedArguments;
    return value;
}

} // namespace vz
