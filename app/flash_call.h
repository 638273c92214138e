// The entry the form window procedure calls when its own player window sends the call
// notification (WM_NOTIFY code 5114): the request text in, the answer for the player's
// set-return-value operation out. The caller then reports the notification handled (result 1).
#pragma once

#include <string>

namespace vz {

class FormInterface;

// The player's call notification code.
inline constexpr unsigned kFlashCallNotificationCode = 5114;

// Answers a movie's call through the process-wide module registry: "<string>", the encoded
// result, "</string>". Runs start-up requests and module methods on the calling (user-interface)
// thread, writes the debugger traces, never throws (a failure inside answers the empty result). `form` is the
// form whose player sent the request; the request's own form id text decides which form the call acts for.
std::wstring handleFlashCall(FormInterface& form, const std::wstring& request);

} // namespace vz
