// Answering a movie's call: the request is cut, start-up requests are answered by the bridge,
// every other call is dispatched to a module method, and the result is encoded for the player.
// What the running application supplies (modules, forms, the machine's values, the debugger
// output) comes through `CallEnvironment`, so the whole path runs natively in tests too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/handshake.h"
#include "bridge/wire_format.h"

namespace vz {

class CallEnvironment {
public:
    virtual ~CallEnvironment() = default;
    // The result text of a start-up request from the form whose id text is given.
    virtual std::wstring answerStartupRequest(StartupRequest request, const CallRequest& call) = 0;
    // The result text of a module method for the form `formId` (the call's form id text, read
    // once by the caller; empty when no method was invoked): a view of a text the environment
    // keeps unchanged until its next `dispatch` (a method's own result text), so that the result
    // is encoded into the answer without a copy.
    virtual std::wstring_view dispatch(const CallRequest& call, std::int32_t formId) = 0;
    // True when the form with this id exists and has not announced the direct route.
    virtual bool usesBridgeRoute(std::int32_t formId) = 0;
    // One line of diagnostic output (the debugger output in the runtime).
    virtual void trace(std::wstring_view text) = 0;
    // False when nothing reads the traces: their texts are then not even built.
    virtual bool tracing() const { return true; }
};

// Runs a cut request (start-up request or dispatch), encodes its result and traces both ends.
// The result of `getSecureVar` is never traced: a placeholder stands for it. The request's pieces
// are read only before the call runs: a nested call (made by the method) may reuse or free the
// text they view.
std::wstring executeCall(const CallRequest& call, CallEnvironment& environment);

// The full answer for the player: "<string>", the encoded result, "</string>". A request that
// does not mention "pelk." is answered with "only pelk calls are supported..." and nothing runs.
std::wstring answerCallRequest(std::wstring_view request, CallEnvironment& environment);

// The text traced instead of a secure variable's value.
inline constexpr std::wstring_view kSecureValuePlaceholder = L"<secure value not traced>";

} // namespace vz
