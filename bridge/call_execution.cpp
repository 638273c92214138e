#include "bridge/call_execution.h"

namespace vz {

namespace {

// The method part of a call name (after its last dot).
std::wstring_view methodPart(std::wstring_view name) {
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? name : name.substr(dot + 1);
}

// Runs the call and appends its encoded result to `out`.
void executeCallInto(const CallRequest& call, CallEnvironment& environment, std::wstring& out) {
    const bool tracing = environment.tracing();
    if (tracing) {
        std::wstring line = call.name;
        line += L" - ";
        line += call.paramText;
        line += L'\n';
        environment.trace(line);
    }

    std::wstring result;
    if (const std::optional<StartupRequest> request = startupRequestFromName(call.name)) {
        result = environment.answerStartupRequest(*request, call);
    } else {
        result = environment.dispatch(call);
    }
    const std::size_t encodedFrom = out.size();
    appendEncodedResult(out, result, environment.usesBridgeRoute(decimalToInt(call.formIdText)));

    if (!tracing) {
        return;
    }
    // A project's secure variables must not reach the debugger output in the clear.
    if (methodPart(call.name) == L"getSecureVar") {
        environment.trace(L"\n" + std::wstring(kSecureValuePlaceholder) + L"\n");
    } else {
        const std::wstring_view encoded = std::wstring_view(out).substr(encodedFrom);
        environment.trace(L"\n" + std::wstring(encoded) + L"\nsize = " + std::to_wstring(encoded.size()) +
                          L"\n");
    }
}

} // namespace

std::wstring executeCall(const CallRequest& call, CallEnvironment& environment) {
    std::wstring encoded;
    executeCallInto(call, environment, encoded);
    return encoded;
}

std::wstring answerCallRequest(std::wstring_view request, CallEnvironment& environment) {
    if (!mentionsPelk(request)) {
        return wrapAnswer(kOnlyPelkCalls);
    }
    // The answer is built once: the encoded result goes straight between its two tags.
    std::wstring answer = L"<string>";
    executeCallInto(parseCallRequest(request), environment, answer);
    answer += L"</string>";
    return answer;
}

} // namespace vz
