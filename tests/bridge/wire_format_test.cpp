// The wire formats between movies and the runtime: text utilities, result helpers, request
// cutting, argument decoding, result encoding and the texts of calls into a movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "bridge/event_string.h"
#include "bridge/wire_format.h"

namespace vz {
namespace {

using Strings = std::vector<std::wstring>;

// Numbers drawn from a fixed seed, so that a failing case repeats.
class SeededDraws {
public:
    explicit SeededDraws(std::uint32_t seed) : seed_(seed) {}
    std::uint32_t next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        return seed_ >> 8;
    }
    // Fewer than `limit` pieces drawn from the table, one after the other.
    std::wstring text(std::span<const std::wstring_view> pieces, std::uint32_t limit) {
        std::wstring out;
        for (std::uint32_t count = next() % limit; count > 0; --count) {
            out += pieces[next() % pieces.size()];
        }
        return out;
    }

private:
    std::uint32_t seed_;
};

TEST(TextUtilities, ReplaceAllTable) {
    // Catches overlapping matches, re-searching inserted text, or an endless loop on an empty "from".
    struct Case {
        std::wstring text, from, to, expected;
    } cases[] = {
        {L"aaa", L"a", L"aa", L"aaaaaa"},   {L"aaaa", L"aa", L"b", L"bb"}, {L"abcabc", L"bc", L"", L"aa"},
        {L"xyz", L"q", L"r", L"xyz"},       {L"", L"a", L"b", L""},        {L"abc", L"", L"z", L"abc"},
        {L"@q@q@", L"@q@", L"\"", L"\"q@"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text;
    }
}

TEST(TextUtilities, SplitTextTable) {
    // Catches dropped empty pieces, a missing trailing piece, or an empty result list.
    struct Case {
        std::wstring text, delimiter;
        Strings expected;
    } cases[] = {
        {L"a,b,c", L",", {L"a", L"b", L"c"}},
        {L"a,,b", L",", {L"a", L"", L"b"}},
        {L"a,", L",", {L"a", L""}},
        {L",", L",", {L"", L""}},
        {L"", L",", {L""}},
        {L"abc", L"", {L"abc"}},
        {L"a!}}v{}!b", L"!}}v{}!", {L"a", L"b"}},
        {L"a{}{}b", L"{}", {L"a", L"", L"b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitText(c.text, c.delimiter), c.expected) << c.text;
    }
}

TEST(TextUtilities, JoinIsInverseOfSplit) {
    // Catches a delimiter written before the first or after the last element.
    EXPECT_EQ(joinText({L"a", L"", L"b"}, L"|"), L"a||b");
    EXPECT_EQ(joinText({}, L"|"), L"");
    EXPECT_EQ(joinText(splitText(L"x,,y,", L","), L","), L"x,,y,");
}

TEST(ResultHelpers, Table) {
    // Catches wrong quoting of array elements and helpers that touch texts not enclosed in quotes.
    EXPECT_EQ(makeArrayResult(L"main|help", L"|"), L"[\"main\",\"help\"]");
    EXPECT_EQ(makeArrayResult(L"", L"|"), L"[]");
    EXPECT_EQ(makeArrayResult(L"\"a|b\"", L"|"), L"[\"a\",\"b\"]");
    EXPECT_EQ(makeArrayResult(L"say \"hi\"", L"|"), L"[\"say @q@hi@q@\"]");
    EXPECT_EQ(makeArrayResult(L"a||", L"|"), L"[\"a\",\"\",\"\"]");
    EXPECT_EQ(unquoteArgument(L"\"text\""), L"text");
    EXPECT_EQ(unquoteArgument(L"\"text"), L"\"text");
    EXPECT_EQ(unquoteArgument(L"\""), L"\"");
    EXPECT_EQ(unquoteArgument(L"\"\""), L"");
    EXPECT_EQ(escapeQuotedResult(L"\"a\"b\""), L"@q@a@q@b@q@");
    EXPECT_EQ(escapeQuotedResult(L"a\"b"), L"a\"b");
}

TEST(DecimalText, FollowsWcstolRules) {
    // Catches rejecting leading space/sign, not stopping at letters, or overflow wrapping around.
    struct Case {
        std::wstring text;
        std::int32_t expected;
    } cases[] = {
        {L"000003", 3},
        {L"  -12abc", -12},
        {L"abc", 0},
        {L"", 0},
        {L"+7", 7},
        {L"\t\n 42", 42},
        {L"-", 0},
        {L"2147483647", INT32_MAX},
        {L"2147483648", INT32_MAX},
        {L"-2147483648", INT32_MIN},
        {L"-99999999999999", INT32_MIN},
        {L"12 34", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decimalToInt(c.text), c.expected) << c.text;
    }
}

TEST(ParseCallRequest, CutsPieces) {
    // Catches XML-style parsing (entities resolved, extra arguments read) or wrong cut positions.
    struct Case {
        std::wstring request, name, formId, param;
    } cases[] = {
        {L"<invoke name=\"pelk.Application.getGlobalVar\" "
         L"returntype=\"xml\"><arguments><string>000000</string>"
         L"<string>&lt;{loam}&gt;&quot;path&quot;</string></arguments></invoke>",
         L"pelk.Application.getGlobalVar", L"000000", L"&lt;{loam}&gt;&quot;path&quot;"},
        {L"<invoke name=\"pelk.Application.getGlobalVar\" "
         L"returntype=\"xml\"><arguments><string>000003</string>"
         L"<string>&lt;{loam}&gt;&quot;a@co@@dq@b@dq@&quot;</string></arguments></invoke>",
         L"pelk.Application.getGlobalVar", L"000003", L"&lt;{loam}&gt;&quot;a@co@@dq@b@dq@&quot;"},
        // A third argument is ignored; entities in the name stay as they are.
        {L"<invoke name=\"pelk.a&amp;b\"><arguments><string>1</string><string>p</string><string>x</string>",
         L"pelk.a&amp;b", L"1", L"p"},
        // No second double quote: the name stays empty.
        {L"<invoke name=\"pelk.x><arguments><string>1</string><string>p</string>", L"", L"1", L"p"},
        // No arguments at all.
        {L"<invoke name=\"pelk.hasEI\" returntype=\"xml\"><arguments><null/></arguments></invoke>",
         L"pelk.hasEI", L"", L""},
        // The first argument lacks its "</string>": nothing after it is read.
        {L"<invoke name=\"pelk.x\"><arguments><string>1<string>p</string>", L"pelk.x", L"1<string>p", L""},
        // The first argument is not a <string>: the first <string> found is taken as the form id.
        {L"<invoke name=\"pelk.x\"><arguments><number>1</number><string>p</string></arguments>", L"pelk.x",
         L"p", L""},
        // Empty pieces.
        {L"\"pelk.\"<string></string><string></string>", L"pelk.", L"", L""},
        // Second "<string>" without its end: parameter text stays empty.
        {L"\"pelk.y\"<string>2</string><string>abc", L"pelk.y", L"2", L""},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        const CallRequest r = parseCallRequest(c.request);
        EXPECT_EQ(r.name, c.name) << c.request;
        EXPECT_EQ(r.formIdText, c.formId) << c.request;
        EXPECT_EQ(r.paramText, c.param) << c.request;
    }
}

// The request cut as it is defined, with plain searches: the name between the first two double
// quotes, the form id inside the first <string>, the parameters inside the first <string> from
// where the first argument ends (with the rules for incomplete first arguments).
CallRequest cutByDefinition(std::wstring_view request) {
    constexpr auto npos = std::wstring_view::npos;
    CallRequest out;
    const std::size_t quote1 = request.find(L'"');
    const std::size_t quote2 = quote1 == npos ? npos : request.find(L'"', quote1 + 1);
    if (quote2 != npos) {
        out.name = request.substr(quote1 + 1, quote2 - quote1 - 1);
    }
    const std::size_t open1 = request.find(L"<string>");
    const std::size_t close1 = open1 == npos ? npos : request.find(L"</string>", open1 + 8);
    if (close1 != npos) {
        out.formIdText = request.substr(open1 + 8, close1 - open1 - 8);
    }
    const std::size_t from = open1 != npos    ? (close1 != npos ? close1 + 9 : 8)
                             : quote2 != npos ? quote2 + 9
                                              : 9;
    const std::size_t open2 = from <= request.size() ? request.find(L"<string>", from) : npos;
    const std::size_t close2 = open2 == npos ? npos : request.find(L"</string>", open2 + 8);
    if (close2 != npos) {
        out.paramText = request.substr(open2 + 8, close2 - open2 - 8);
    }
    return out;
}

// Catches a cut of the players' usual layout that differs from the general one: requests made
// from the usual one with pieces of markup put in or characters taken out, anywhere (a '<' or a
// "<string>" inside the name, a form id without its end, a missing second argument, the layout's
// fixed texts cut short).
TEST(ParseCallRequest, MatchesTheDefinitionOnAlteredRequests) {
    const std::wstring usual =
        L"<invoke name=\"pelk.Application.getGlobalVar\" returntype=\"xml\"><arguments>"
        L"<string>000003</string><string>&lt;{loam}&gt;&quot;a&quot;</string>"
        L"</arguments></invoke>";
    const std::wstring_view inserts[] = {L"<", L"\"", L"<string>", L"</string>", L"x", L">", L"/"};
    SeededDraws draws{41u};
    std::vector<std::wstring> requests = {usual};
    for (std::size_t at = 0; at <= usual.size(); ++at) {
        requests.push_back(usual.substr(0, at));
        requests.push_back(usual.substr(0, at) + usual.substr(std::min(usual.size(), at + 1)));
    }
    for (int i = 0; i < 20000; ++i) {
        std::wstring request = usual;
        for (std::uint32_t changes = 1 + draws.next() % 3; changes > 0; --changes) {
            const std::size_t at = draws.next() % (request.size() + 1);
            if (draws.next() % 2 == 0) {
                request.insert(at, inserts[draws.next() % std::size(inserts)]);
            } else if (at < request.size()) {
                request.erase(at, 1 + draws.next() % 3);
            }
        }
        requests.push_back(std::move(request));
    }
    for (const std::wstring& request : requests) {
        const CallRequest expected = cutByDefinition(request);
        const CallRequest cut = parseCallRequest(request);
        ASSERT_EQ(cut.name, expected.name) << request;
        ASSERT_EQ(cut.formIdText, expected.formIdText) << request;
        ASSERT_EQ(cut.paramText, expected.paramText) << request;
    }
}

TEST(ParseCallRequest, PelkMustOccur) {
    // Catches requests without "pelk." being run instead of refused.
    EXPECT_FALSE(mentionsPelk(L"<invoke name=\"other.call\"><arguments></arguments></invoke>"));
    EXPECT_FALSE(mentionsPelk(L"pelk"));
    EXPECT_TRUE(mentionsPelk(L"x pelk. y"));
}

TEST(DecodeArguments, Table) {
    // Catches a wrong escape order, a missing step, or markers matched in the wrong order.
    struct Case {
        std::wstring param;
        Strings expected;
    } cases[] = {
        {L"", {}},
        {L"no marker here", {}},
        {L"&lt;{loam}&gt;&quot;&quot;", {L""}},
        {L"&lt;{loam}&gt;&quot;a@co@@dq@b@dq@&quot;", {L"a,\"b\""}},
        {L"<{loam}>a,b", {L"a", L"b"}},
        {L"&lt;{loam}&gt;a,b", {L"a", L"b"}},
        // A double quote escaped by the player as &quot; inside an argument is lost.
        {L"&lt;{loam}&gt;&quot;say &quot;hi&quot;&quot;", {L"say hi"}},
        {L"<{loam}>&apos;x&apos;", {L"'x'"}},
        {L"<{loam}>@q@c@q@", {L"\"c\""}},
        {L"<{loam}>@c@q@c@", {L"\",\""}},
        {L"<{loam}>1@c@2", {L"1,2"}},
        {L"<{loam}>@q@x@q@", {L"\"x\""}},
        {L"<{loam}>&lt;b&gt;", {L"<b>"}},
        {L"<{loam}>a@amp@b", {L"a&b"}},
        // "@amp@" is undone last: "@amp@lt;" stays a literal "&lt;".
        {L"<{loam}>@amp@lt;", {L"&lt;"}},
        // "@co@" before "@c@": "@co@" is one comma, not "@c" + "o@".
        {L"<{loam}>x@co@y", {L"x,y"}},
        // The escaped marker is preferred; only its first occurrence counts.
        {L"<{loam}>1&lt;{loam}&gt;2,&lt;{loam}&gt;3", {L"2", L"<{loam}>3"}},
        {L"prefix<{loam}>,", {L"", L""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeArguments(c.param), c.expected) << c.param;
    }
}

TEST(EncodeResult, Table) {
    // Catches wrong quote handling for strings and arrays, missing entity escapes, escaped
    // ampersands, and backslashes doubled on the wrong route.
    struct Case {
        std::wstring result;
        bool bridge;
        std::wstring expected;
    } cases[] = {
        {L"", true, L""},
        {L"\"C:\\Data\"", true, L"&quot;C:\\\\Data&quot;"},
        {L"\"C:\\Data\"", false, L"&quot;C:\\Data&quot;"},
        {L"[\"x\",\"y\"]", true, L"[&quot;x&quot;,&quot;y&quot;]"},
        {L"\"say \"hi\"\"", true, L"&quot;say @q@hi@q@&quot;"},
        {L"<b>", false, L"&lt;b&gt;"},
        {L"a&b", false, L"a&b"},
        {L"\"", false, L"&quot;"},
        {L"\"\"", false, L"&quot;&quot;"},
        {L"true", true, L"true"},
        {L"12", false, L"12"},
        {L"[1,\"a\"", false, L"[1,&quot;a&quot;"},
        {L"x\"]", false, L"x&quot;]"},
        {L"{\"k\":1}", false, L"{@q@k@q@:1}"},
        {L"<*><a/></*>", false, L"&lt;*&gt;&lt;a/&gt;&lt;/*&gt;"},
        {L"\\\\", true, L"\\\\\\\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeResultText(c.result, c.bridge), c.expected) << c.result;
    }
    EXPECT_EQ(wrapAnswer(L"x"), L"<string>x</string>");
}

// Catches a one-pass cut of the parameter text that differs from dropping every "&quot;" and then
// splitting at commas: quotes next to commas, at either end, doubled, cut short ("&quot" without
// its ';') or whose removal would join a new "&quot;" out of its neighbours.
TEST(ArgumentDecoding, OnePassCutMatchesDropThenSplit) {
    const std::vector<std::wstring> pieces = {L"&quot;", L",", L"a", L"&", L"&quot", L";", L"&qu", L"ot;"};
    std::vector<std::wstring> texts = {L""};
    for (std::size_t round = 0; round < 4; ++round) {
        const std::size_t count = texts.size();
        for (std::size_t i = 0; i < count; ++i) {
            for (const std::wstring& piece : pieces) {
                texts.push_back(texts[i] + piece);
            }
        }
    }
    for (const std::wstring& text : texts) {
        const Strings expected = splitText(replaceAll(text, L"&quot;", L""), L",");
        ASSERT_EQ(decodeArguments(L"<{loam}>" + text), expected) << text;
    }
}

// Catches a reused list keeping text of an earlier call: a piece not cleared, extra pieces left
// over, or a list not emptied when the marker is missing.
TEST(ArgumentDecoding, ReusedListHoldsOnlyTheLatestArguments) {
    const std::wstring params[] = {
        L"<{loam}>a long first argument,a second,@q@third@q@", L"<{loam}>x", L"<{loam}>,,", L"no marker",
        L"&lt;{loam}&gt;&quot;one@co@two&quot;,&apos;q&apos;", L"<{loam}>",
    };
    Strings list;
    for (const std::wstring& param : params) {
        decodeArgumentsInto(param, list);
        EXPECT_EQ(list, decodeArguments(param)) << param;
    }
}

// An argument's unescaping as a chain of whole-text replacements, the way it is defined; the
// one-pass unescaping must give the same text for every input.
std::wstring unescapeByReplacements(std::wstring a) {
    a = replaceAll(std::move(a), L"&apos;", L"'");
    a = replaceAll(std::move(a), L"@co@", L",");
    a = replaceAll(std::move(a), L"@dq@", L"\"");
    a = replaceAll(std::move(a), L"@q@c@q@", L"\"c\"");
    a = replaceAll(std::move(a), L"@c@q@c@", L"\",\"");
    a = replaceAll(std::move(a), L"@c@", L",");
    a = replaceAll(std::move(a), L"@q@", L"\"");
    a = replaceAll(std::move(a), L"&lt;", L"<");
    a = replaceAll(std::move(a), L"&gt;", L">");
    return replaceAll(std::move(a), L"@amp@", L"&");
}

// Catches a one-pass unescaping that differs from the replacement chain: tokens sharing a '@'
// (which one wins depends on the order of the steps, not on the position), "@q@c@q@" against
// "@c@q@c@" against "@c@"/"@q@", tokens cut short, '&' tokens next to '@' tokens, "@amp@"
// making a "&lt;" that must stay, and more '@'s than the unescaping keeps on its stack.
TEST(ArgumentDecoding, OnePassUnescapingMatchesTheReplacementChain) {
    std::vector<std::wstring> texts = {L""};
    // Every text of up to nine characters over the characters of the '@' tokens that overlap
    // ("@c@q@c@q@", where the two long tokens meet, has nine).
    for (std::size_t length = 1; length <= 9; ++length) {
        for (std::size_t i = texts.size() - 1; i + 1 > 0 && texts[i].size() == length - 1; --i) {
            for (wchar_t c : std::wstring_view(L"@cqx")) {
                texts.push_back(texts[i] + c);
            }
        }
    }
    // Texts made of whole and partial tokens, drawn with a fixed seed so that a failure repeats.
    const std::wstring_view pieces[] = {L"@",   L"c",   L"q",    L"o",    L"co",     L"dq",    L"amp",
                                        L"&",   L"lt;", L"gt;",  L"x",    L"&apos;", L"&lt;",  L"&gt;",
                                        L"@c@", L"@q@", L"@co@", L"@dq@", L"@amp@",  L"apos;", L"@@"};
    SeededDraws draws{17u};
    for (int i = 0; i < 60000; ++i) {
        texts.push_back(draws.text(pieces, 14));
    }
    // Longer than the stack's 32 '@'s.
    texts.push_back(std::wstring(70, L'@'));
    std::wstring longText;
    for (int i = 0; i < 20; ++i) {
        longText += L"@c@q@c@q@&lt;@amp@lt;";
    }
    texts.push_back(longText);
    for (const std::wstring& text : texts) {
        ASSERT_EQ(decodeArguments(L"<{loam}>" + text), Strings{unescapeByReplacements(text)}) << text;
    }
}

// Catches a decoding that differs from dropping every "&quot;", splitting at commas and then
// unescaping each piece: a "&quot;" whose removal makes a token ("@c&quot;o@", "@amp&quot;@",
// "&l&quot;t;") or makes two tokens share a '@', commas cutting a token.
TEST(ArgumentDecoding, MatchesDroppingSplittingAndUnescaping) {
    const std::wstring_view pieces[] = {L"@",  L"c",     L"o",      L"q",     L"d",   L"amp",  L"am",
                                        L"p",  L"&",     L"&quot;", L"&quot", L",",   L"lt;",  L"l",
                                        L"t;", L"apos;", L"x",      L"@c@",   L"@q@", L"@co@", L"@dq@"};
    SeededDraws draws{29u};
    for (int i = 0; i < 60000; ++i) {
        const std::wstring text = draws.text(pieces, 12);
        Strings expected = splitText(replaceAll(text, L"&quot;", L""), L",");
        for (std::wstring& piece : expected) {
            piece = unescapeByReplacements(std::move(piece));
        }
        ASSERT_EQ(decodeArguments(L"&lt;{loam}&gt;" + text), expected) << text;
    }
}

// The result encoding as a chain of whole-text replacements, the way it is defined; the one-pass
// encoder must give the same text for every input.
std::wstring encodeByReplacements(std::wstring t, bool bridgeRoute) {
    if (!t.empty() && t.front() == L'"') {
        t = L"&quot;" + t.substr(1);
    }
    if (!t.empty() && t.back() == L'"') {
        t.pop_back();
        t += L"&quot;";
    }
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

// Catches a one-pass encoder that differs from the replacement chain anywhere: quotes at either
// end or both (a lone quote, a text of two), brackets deciding the inner quotes, escapes next to
// each other, backslashes on either route. Every text of up to five characters over the
// characters that matter, appended to a prefix so that appending keeps what is there, and long
// texts made of them (which take the encoder's other way).
TEST(ResultEncoding, OnePassMatchesTheReplacementChain) {
    const std::wstring alphabet = L"\"<>\\[]a&";
    std::vector<std::wstring> texts = {L""};
    for (std::size_t length = 1; length <= 5; ++length) {
        const std::size_t from = texts.size();
        for (std::size_t i = texts.size() - 1; i + 1 > 0 && texts[i].size() == length - 1; --i) {
            for (wchar_t c : alphabet) {
                texts.push_back(texts[i] + c);
            }
        }
        ASSERT_GT(texts.size(), from);
    }
    ASSERT_EQ(texts.size(), 1u + 8u + 64u + 512u + 4096u + 32768u);
    for (const std::wstring& text : texts) {
        for (const bool bridge : {false, true}) {
            const std::wstring expected = encodeByReplacements(text, bridge);
            ASSERT_EQ(encodeResultText(text, bridge), expected) << text << (bridge ? " bridge" : " direct");
            std::wstring appended = L"kept";
            appendEncodedResult(appended, text, bridge, L"<string>", L"</string>");
            ASSERT_EQ(appended, L"kept<string>" + expected + L"</string>") << text;
            // Long results are measured before they are written: the same texts at both ends
            // of one.
            if (text.size() <= 4) {
                const std::wstring longer = text + std::wstring(300, L'x') + text;
                ASSERT_EQ(encodeResultText(longer, bridge), encodeByReplacements(longer, bridge)) << text;
            }
        }
    }
}

TEST(MovieCalls, InvokeAndVariableTexts) {
    // Catches escaping of invoke arguments, a wrong separator, or a wrong split of arguments.
    EXPECT_EQ(joinMovieArguments(L"main,true", L","), L"main!}}v{}!true");
    EXPECT_EQ(joinMovieArguments(L"", L""), L"");
    EXPECT_EQ(buildCallFunctionValue(L"onFormChangeFocus", joinMovieArguments(L"main,true", L",")),
              L"onFormChangeFocus!}}v{}!main!}}v{}!true");
    EXPECT_EQ(
        buildEventCallbackInvoke(L"onFormChangeFocus", L"main!}}v{}!true"),
        L"<invoke name=\"PELKAS3EVENTCALLBACK\"><arguments><string>onFormChangeFocus!}}v{}!main!}}v{}!true"
        L"</string></arguments></invoke>");
    EXPECT_EQ(buildFunctionInvoke(L"f", L"a<b|c", L"|"),
              L"<invoke name=\"f\" returntype=\"xml\"><arguments><string>a<b</string><string>c</string>"
              L"</arguments></invoke>");
    EXPECT_EQ(buildFunctionInvoke(L"balloonClicked", L"", L""),
              L"<invoke name=\"balloonClicked\" returntype=\"xml\"><arguments><string></string>"
              L"</arguments></invoke>");
}

TEST(EventString, FieldsAndDelimiters) {
    // Catches a missing empty instance id or wrong entry separators.
    EXPECT_EQ(
        buildEventString(L"FormResize", L"Application",
                         {{L"formname", L"main"},
                          {L"clientWidth", L"800"},
                          {L"clientHeight", L"600"},
                          {L"width", L"808"},
                          {L"height", L"627"}}),
        L"FormResize{}Application{}{}formname<{z}>main<{!z!}>clientWidth<{z}>800<{!z!}>clientHeight<{z}>600"
        L"<{!z!}>width<{z}>808<{!z!}>height<{z}>627");
    EXPECT_EQ(buildEventString(L"AppExit", L"Application", {{L"status", L"true"}}),
              L"AppExit{}Application{}{}status<{z}>true");
    EXPECT_EQ(buildEventString(L"X", L"Menu.Main", {}), L"X{}Menu.Main{}{}");
    // The structured event reaches the bridge movie as its four fields.
    EXPECT_EQ(joinMovieArguments(buildEventString(L"AppExit", L"Application", {{L"status", L"true"}}),
                                 kEventFieldDelimiter),
              L"AppExit!}}v{}!Application!}}v{}!!}}v{}!status<{z}>true");
}

} // namespace
} // namespace vz
