#include "bridge/call_execution.h"

namespace vz {

namespace {

// True when the name starts with "pelk.", compared in place (no library call for five characters).
bool startsWithPelk(std::wstring_view name) {
    return name.size() >= 5 && name[0] == L'p' && name[1] == L'e' && name[2] == L'l' && name[3] == L'k' &&
           name[4] == L'.';
}

// The method part of a call name (after its last dot).
std::wstring_view methodPart(std::wstring_view name) {
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? name : name.substr(dot + 1);
}

// Runs the call and appends `prefix`, its encoded result and `suffix` to `out`. Everything read
// from the request is read before the call runs (a nested call may reuse the request's text).
void executeCallInto(const CallRequest& call, CallEnvironment& environment, std::wstring& out,
                     std::wstring_view prefix, std::wstring_view suffix) {
    const bool tracing = environment.tracing();
    if (tracing) {
        std::wstring line(call.name);
        line += L" - ";
        line += call.paramText;
        line += L'\n';
        environment.trace(line);
    }
    const std::int32_t formId = decimalToInt(call.formIdText);
    const bool secureResult = tracing && methodPart(call.name) == L"getSecureVar";

    std::wstring startupAnswer; // a start-up request's result, built for this call
    std::wstring_view result;
    if (const std::optional<StartupRequest> request = startupRequestFromName(call.name)) {
        startupAnswer = environment.answerStartupRequest(*request, call);
        result = startupAnswer;
    } else {
        result = environment.dispatch(call, formId);
    }
    // One allocation for the whole answer.
    const std::size_t encodedFrom = out.size() + prefix.size();
    appendEncodedResult(out, result, environment.usesBridgeRoute(formId), prefix, suffix);
    const std::size_t encodedTo = out.size() - suffix.size();

    if (!tracing) {
        return;
    }
    // A project's secure variables must not reach the debugger output in the clear.
    if (secureResult) {
        environment.trace(L"\n" + std::wstring(kSecureValuePlaceholder) + L"\n");
    } else {
        const std::wstring_view encoded = std::wstring_view(out).substr(encodedFrom, encodedTo - encodedFrom);
        environment.trace(L"\n" + std::wstring(encoded) + L"\nsize = " + std::to_wstring(encoded.size()) +
                          L"\n");
    }
}

} // namespace

std::wstring executeCall(const CallRequest& call, CallEnvironment& environment) {
    std::wstring encoded;
    executeCallInto(call, environment, encoded, {}, {});
    return encoded;
}

std::wstring answerCallRequest(std::wstring_view request, CallEnvironment& environment) {
    // A name that starts with "pelk." mentions it: the whole request is searched only otherwise.
    const CallRequest call = parseCallRequest(request);
    if (!startsWithPelk(call.name) && !mentionsPelk(request)) {
        return wrapAnswer(kOnlyPelkCalls);
    }
    // The answer is built once: the encoded result goes straight between its two tags.
    std::wstring answer;
    executeCallInto(call, environment, answer, L"<string>", L"</string>");
    return answer;
}

} // namespace vz
