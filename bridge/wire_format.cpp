#include "bridge/wire_format.h"

#include <climits>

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
    if (enclosedInQuotes(text)) {
        return replaceAll(std::wstring(text), L"\"", L"@q@");
    }
    return std::wstring(text);
}

bool mentionsPelk(std::wstring_view request) {
    return request.find(L"pelk.") != std::wstring_view::npos;
}

CallRequest parseCallRequest(std::wstring_view request) {
    constexpr std::wstring_view open = L"<string>";
    constexpr std::wstring_view close = L"</string>";
    constexpr auto npos = std::wstring_view::npos;
    CallRequest out;

    // The name: between the first double quote and the next one.
    const std::size_t quote1 = request.find(L'"');
    const std::size_t quote2 = quote1 == npos ? npos : request.find(L'"', quote1 + 1);
    if (quote2 != npos) {
        out.name = request.substr(quote1 + 1, quote2 - quote1 - 1);
    }

    // The first argument: the form id text.
    const std::size_t open1 = request.find(open);
    std::size_t close1 = npos;
    if (open1 != npos) {
        close1 = request.find(close, open1 + open.size());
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
        const std::size_t open2 = request.find(open, from);
        if (open2 != npos) {
            const std::size_t close2 = request.find(close, open2 + open.size());
            if (close2 != npos) {
                out.paramText = request.substr(open2 + open.size(), close2 - open2 - open.size());
            }
        }
    }
    return out;
}

std::vector<std::wstring> decodeArguments(std::wstring_view paramText) {
    std::size_t marker = paramText.find(L"&lt;{loam}&gt;");
    std::size_t markerSize = 14;
    if (marker == std::wstring_view::npos) {
        marker = paramText.find(L"<{loam}>");
        markerSize = 8;
    }
    if (marker == std::wstring_view::npos) {
        return {};
    }
    std::wstring rest = replaceAll(std::wstring(paramText.substr(marker + markerSize)), L"&quot;", L"");
    std::vector<std::wstring> arguments = splitText(rest, L",");
    for (std::wstring& a : arguments) {
        // Every token starts with '&' or '@': a piece without either needs no pass at all.
        if (a.find_first_of(L"&@") == std::wstring::npos) {
            continue;
        }
        a = replaceAll(std::move(a), L"&apos;", L"'");
        a = replaceAll(std::move(a), L"@co@", L",");
        a = replaceAll(std::move(a), L"@dq@", L"\"");
        a = replaceAll(std::move(a), L"@q@c@q@", L"\"c\"");
        a = replaceAll(std::move(a), L"@c@q@c@", L"\",\"");
        a = replaceAll(std::move(a), L"@c@", L",");
        a = replaceAll(std::move(a), L"@q@", L"\"");
        a = replaceAll(std::move(a), L"&lt;", L"<");
        a = replaceAll(std::move(a), L"&gt;", L">");
        a = replaceAll(std::move(a), L"@amp@", L"&");
    }
    return arguments;
}

std::wstring encodeResultText(std::wstring_view result, bool bridgeRoute) {
    std::wstring t(result);
    if (!t.empty() && t.front() == L'"') {
        t = L"&quot;" + t.substr(1);
    }
    if (!t.empty() && t.back() == L'"') {
        t.pop_back();
        t += L"&quot;";
    }
    // An array keeps its inner double quotes; they become "&quot;" below.
    if (!t.empty() && t.front() != L'[' && t.back() != L']') {
        t = replaceAll(std::move(t), L"\"", L"@q@");
    }
    t = replaceAll(std::move(t), L"<", L"&lt;");
    t = replaceAll(std::move(t), L">", L"&gt;");
    t = replaceAll(std::move(t), L"\"", L"&quot;");
    if (bridgeRoute) {
        t = replaceAll(std::move(t), L"\\", L"\\\\");
    }
    return t;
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
