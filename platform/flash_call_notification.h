// What a player window sends its form window when the movie calls its container
// (ExternalInterface): WM_NOTIFY with code kFlashCallNotifyCode and a FlashCallNotification. The
// form answers through the player's set-return-value operation while it handles the message and
// returns 1. The player host sends it and the form window receives it; both take it from here.
#pragma once

#include <windows.h>

namespace vz {

inline constexpr UINT kFlashCallNotifyCode = 5114;

struct FlashCallNotification {
    NMHDR header;           // hwndFrom = the player window, code = kFlashCallNotifyCode
    const wchar_t* request; // the request text, valid during the message
};

} // namespace vz
