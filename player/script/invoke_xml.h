// The ExternalInterface request texts the player exchanges with its container:
//   <invoke name="NAME" returntype="xml"><arguments><string>...</string>...</arguments></invoke>
// Portable (UTF-8 std::string) so that the formats are tested natively.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::player {

// One argument of an invoke request. Strings are XML-escaped when written; the other kinds
// are written as the player writes them: <number>5</number>, <true/>, <false/>, <null/>.
struct InvokeValue {
    enum class Kind { String, Number, True, False, Null };
    Kind kind = Kind::String;
    std::string text; // the string or the number text
};

// The player's XML escaping of a string value: & < > " ' become entity references.
std::string xmlEscape(std::string_view text);
void appendXmlEscaped(std::string& out, std::string_view text);
// Resolves &amp; &lt; &gt; &quot; &apos; and numeric references; anything else stays as it is.
std::string xmlUnescape(std::string_view text);

// Builds the request for calling `name` with `values` (returntype="xml", as the player sends it).
std::string buildInvokeRequest(std::string_view name, const std::vector<InvokeValue>& values);
// The same request appended piece by piece, for callers that build it in a buffer they reuse:
// the opening with the name, each value, then the closing.
void appendInvokeOpening(std::string& out, std::string_view name);
void appendInvokeValue(std::string& out, InvokeValue::Kind kind, std::string_view text);
inline constexpr std::string_view kInvokeClosing = "</arguments></invoke>";

// The parameter text a direct-route movie sends: the marker "<{loam}>" then the arguments
// joined by commas; a string argument is put between double quotes with its commas written
// as "@c@" and its double quotes as "@q@"; other arguments are written as their text.
std::string buildDirectRouteParams(const std::vector<InvokeValue>& args);
// The same text appended piece by piece: the marker, then each argument (a comma before all but
// the first).
inline constexpr std::string_view kDirectRouteMarker = "<{loam}>";
void appendDirectRouteValue(std::string& out, InvokeValue::Kind kind, std::string_view text);

// A request parsed from CallFunction: the function name and its arguments as texts
// (numbers as written, true/false/null as those words; a nested value keeps its raw XML).
struct ParsedInvoke {
    std::string name;
    std::vector<std::string> args;
};
// nullopt when the text is not an <invoke name="..."> request.
std::optional<ParsedInvoke> parseInvokeRequest(std::string_view request);

// Whether the request asks the runtime for a secure variable (a name whose last dotted part is
// "getSecureVar", as the runtime decides): its answer is never written to the transcript.
bool isSecureVariableRequest(std::string_view request);
// What the transcript shows instead of such an answer (the runtime's own trace says the same).
inline constexpr char kSecureAnswerPlaceholder[] = "<secure value not traced>";

} // namespace vz::player
