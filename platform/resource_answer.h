// What a container answers when the player control asks it for a URL: the resource as a stream,
// "not found", or "not mine": the URL is no resource of the container's, and the control loads it
// itself (the bind host then answers INET_E_USE_DEFAULT_PROTOCOLHANDLER). The player host and the
// forms' resource handler both speak it.
#pragma once

#include "platform/com_ptr.h"

#include <objidl.h>

#include <utility>

namespace vz {

struct ResourceAnswer {
    ComPtr<IStream> stream;     // the resource; null with `leftToControl` false: not found
    bool leftToControl = false; // the control loads the URL itself

    ResourceAnswer() = default;
    // A served resource, or "not found" for a null stream.
    ResourceAnswer(ComPtr<IStream> served) noexcept : stream(std::move(served)) {}

    static ResourceAnswer notMine() noexcept {
        ResourceAnswer answer;
        answer.leftToControl = true;
        return answer;
    }
};

} // namespace vz
