#include "bridge/wire_format.h"

#include "bridge/wire_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <utility>

namespace vz {

using namespace wire_text;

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

namespace {

// What the result encoding replaces.
constexpr CharacterSet kEncodedCharacters = characterSet(L"\"<>\\");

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
