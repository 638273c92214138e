// Decoding of a call's arguments: the parameter text split into its arguments, each with its
// tokens replaced (wire_format.h).
#include "bridge/wire_format.h"

#include "bridge/wire_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vz {

using namespace wire_text;

namespace {

// What the argument split stops at: the comma, "&quot;" and the starts of the tokens.
constexpr CharacterSet kSplitCharacters = characterSet(L",&@");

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

} // namespace vz
