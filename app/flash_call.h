// The entry the form window procedure calls when its own player window sends the call
// notification (platform/flash_call_notification.h): the request text in, the answer for the
// player's set-return-value operation out. The caller then reports the notification handled
// (result 1).
#pragma once

#include <string>
#include <string_view>

namespace vz {

class FormInterface;

// Answers a movie's call through the process-wide module registry: "<string>", the encoded
// result, "</string>". Runs start-up requests and module methods on the calling (user-interface)
// thread, writes the debugger traces while a debugger is attached, never throws (a failure inside
// answers the empty result). `form` is the form whose player sent the request; the request's own
// form id text decides which form the call acts for.
std::wstring handleFlashCall(FormInterface& form, std::wstring_view request);

} // namespace vz
