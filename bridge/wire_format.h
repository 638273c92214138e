// Texts that pass between a movie and the runtime: text utilities, result helpers, the call
// request cutter, the argument decoder and the result encoder. No Windows header: builds and is
// tested natively too. Characters outside the BMP are one wchar_t on Linux and two on Windows;
// nothing here looks inside them.
#pragma once

#include "platform/text_conversion.h" // decimalToInt: the number reading every call uses

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// Text utilities used throughout the bridge and the modules.

// Replaces every match of `from`, left to right; inserted text is never searched again.
// An empty `from` matches nothing (the text comes back unchanged).
std::wstring replaceAll(std::wstring text, std::wstring_view from, std::wstring_view to);

// Cuts at every occurrence of the whole delimiter, keeping empty pieces. Always gives at least one
// piece: the empty text gives one empty piece, an empty delimiter gives the whole text.
std::vector<std::wstring> splitText(std::wstring_view text, std::wstring_view delimiter);

// The elements with the delimiter between them.
std::wstring joinText(const std::vector<std::wstring>& parts, std::wstring_view delimiter);

// Result helpers offered to every method.

// `main|help` with `|` gives `["main","help"]`; the empty text gives `[]`.
std::wstring makeArrayResult(std::wstring_view text, std::wstring_view delimiter);
// Drops one enclosing pair of double quotes, if there is one.
std::wstring unquoteArgument(std::wstring_view text);
// A text enclosed in double quotes gets every double quote (the enclosing two too) as "@q@".
std::wstring escapeQuotedResult(std::wstring_view text);
// The same, appended to `out`.
void appendEscapedQuotedResult(std::wstring& out, std::wstring_view text);

// The pieces cut out of the player's request text: views into that text, valid as long as it is
// (the call path reads them only before the method runs, see call_execution.h).
struct CallRequest {
    std::wstring_view name;       // e.g. pelk.Application.getGlobalVar
    std::wstring_view formIdText; // the caller's form id as decimal text, e.g. 000003
    std::wstring_view paramText;  // the encoded argument list
};

// The result text of a request that does not mention "pelk." anywhere.
inline constexpr std::wstring_view kOnlyPelkCalls = L"only pelk calls are supported...";

// True when the request text contains "pelk." somewhere; every other request is refused.
bool mentionsPelk(std::wstring_view request);

// Cuts name, form id text and parameter text out of the request without parsing it as XML.
// Missing pieces stay empty; any text is accepted. The pieces are views into `request`.
CallRequest parseCallRequest(std::wstring_view request);

// The argument list of a parameter text; empty when the start marker is missing.
std::vector<std::wstring> decodeArguments(std::wstring_view paramText);
// The same list written over `arguments`, whose strings keep their buffers: a caller that decodes
// call after call into the same list allocates nothing once it has grown.
void decodeArgumentsInto(std::wstring_view paramText, std::vector<std::wstring>& arguments);

// Escapes a method's result text for the player. `bridgeRoute` doubles every backslash (the form
// exists and has not announced the direct route).
std::wstring encodeResultText(std::wstring_view result, bool bridgeRoute);
// Appends `prefix`, the encoded result and `suffix` to `out`, growing it once (the answer is
// built once, in place).
void appendEncodedResult(std::wstring& out, std::wstring_view result, bool bridgeRoute,
                         std::wstring_view prefix = {}, std::wstring_view suffix = {});

// "<string>", the encoded text, "</string>".
std::wstring wrapAnswer(std::wstring_view encoded);

// Calls into a movie.

// Separator between a function name and its arguments in calls into a movie.
inline constexpr std::wstring_view kCallSeparator = L"!}}v{}!";
// The movie variable the bridge route is driven through.
inline constexpr std::wstring_view kCallFunctionVariable = L"pelk.__callFunction";
// The function name of structured events.
inline constexpr std::wstring_view kDispatchEventFunction = L"pelk.__dispatchEvent";

// Splits the argument text at the delimiter and joins the pieces with "!}}v{}!".
std::wstring joinMovieArguments(std::wstring_view argumentText, std::wstring_view delimiter);

// The direct route's invoke of a movie function: one <string> per argument, nothing escaped.
std::wstring buildFunctionInvoke(std::wstring_view functionName, std::wstring_view argumentText,
                                 std::wstring_view delimiter);

// The invoke of PELKAS3EVENTCALLBACK carrying the function name, "!}}v{}!" and the joined arguments.
std::wstring buildEventCallbackInvoke(std::wstring_view functionName, std::wstring_view joinedArguments);

// The value given to `pelk.__callFunction`: function name, "!}}v{}!", joined arguments.
std::wstring buildCallFunctionValue(std::wstring_view functionName, std::wstring_view joinedArguments);

} // namespace vz
