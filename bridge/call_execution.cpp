#include "bridge/call_execution.h"

namespace vz {

namespace {

// The method part of a call name (after its last dot).
std::wstring_view methodPart(std::wstring_view name) {
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? name : name.substr(dot + 1);
}

} // namespace

std::wstring executeCall(const CallRequest& call, CallEnvironment& environment) {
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
    std::wstring encoded =
        encodeResultText(result, environment.usesBridgeRoute(decimalToInt(call.formIdText)));

    if (!tracing) {
        return encoded;
    }
    // A project's secure variables must not reach the debugger output in the clear.
    if (methodPart(call.name) == L"getSecureVar") {
        environment.trace(L"\n" + std::wstring(kSecureValuePlaceholder) + L"\n");
    } else {
        environment.trace(L"\n" + encoded + L"\nsize = " + std::to_wstring(encoded.size()) + L"\n");
    }
    return encoded;
}

std::wstring answerCallRequest(std::wstring_view request, CallEnvironment& environment) {
    if (!mentionsPelk(request)) {
        return wrapAnswer(kOnlyPelkCalls);
    }
    return wrapAnswer(executeCall(parseCallRequest(request), environment));
}

} // namespace vz
