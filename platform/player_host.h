// The player host as the forms see it: one player window per form, and the operations the form,
// movie loading and the window procedures drive its player control with. The runtime's player
// host (playerhost/activex_player_host.h) implements it over the ActiveX control; the forms'
// tests implement it with plain windows that record the calls (tests/support/fake_player_host.h).
// It lives here, below both, because the forms and the player host are layers that may not see
// each other. Every operation runs on the user-interface thread (the layer alpha on any thread)
// and reports failure as a result.
#pragma once

#include "platform/byte_source.h"
#include "platform/com_ptr.h"
#include "platform/resource_answer.h"

#include <objidl.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vz {

// Answers a player's request for an external resource (a URL): a readable stream, an empty one
// when the resource cannot be served, or ResourceAnswer::notMine() for a URL the player control is
// to load itself (one that is no resource of the runtime's, such as a network URL).
using PlayerResourceHandler = std::function<ResourceAnswer(const std::wstring& url)>;

class PlayerHost {
public:
    virtual ~PlayerHost() = default;

    // Transparent players need more than 15 bits per pixel and layered-window updates.
    virtual bool transparencyAvailable() = 0;
    // Windowed: a child of the form window over `rect` (client coordinates), visible.
    virtual HWND createWindowedPlayer(HWND formWindow, const RECT& rect) = 0;
    // Transparent: a layered pop-up owned by the form window at the form's screen rectangle.
    virtual HWND createTransparentPlayer(HWND formWindow, int x, int y, int width, int height) = 0;
    virtual void destroyPlayer(HWND player) = 0;
    // The control's own window inside the player window (focus, subclassing); may be null.
    virtual HWND innerWindow(HWND player) = 0;
    // Called for every external resource the player asks for; replaces any earlier handler.
    virtual void setResourceHandler(HWND player, PlayerResourceHandler handler) = 0;

    // The host keeps the movie (the control reads it from there as often as it asks).
    virtual bool putMovieFromMemory(HWND player, SharedBytes movie) = 0;
    virtual bool putMovie(HWND player, const std::wstring& path) = 0;
    virtual bool putBase(HWND player, const std::wstring& folder) = 0;
    virtual bool putScale(HWND player, const std::wstring& scale) = 0;
    // 0x00BBGGRR.
    virtual bool putBackgroundColor(HWND player, std::int32_t colorRef) = 0;
    virtual bool putFlashVars(HWND player, const std::wstring& flashVars) = 0;
    virtual bool putWMode(HWND player, const std::wstring& mode) = 0;
    // The player's own context menu on right clicks.
    virtual bool putStandardMenu(HWND player, bool on) = 0;

    virtual bool setVariable(HWND player, const std::wstring& name, const std::wstring& value) = 0;
    virtual std::optional<std::wstring> getVariable(HWND player, const std::wstring& name) = 0;
    // The answer is at most 1023 characters.
    virtual std::optional<std::wstring> callFunction(HWND player, const std::wstring& request) = 0;
    virtual bool setReturnValue(HWND player, const std::wstring& answer) = 0;

    // Opacity of a transparent player, 0..255.
    virtual bool setLayerAlpha(HWND player, int alpha) = 0;
    virtual int layerAlpha(HWND player) = 0;

    virtual bool stop(HWND player) = 0;
    virtual bool gotoFrame(HWND player, std::int32_t frame) = 0;
    virtual bool gotoLabel(HWND player, const std::wstring& target, const std::wstring& label) = 0;
    virtual bool loadMovie(HWND player, std::int32_t level, const std::wstring& url) = 0;
    virtual bool setScaleMode(HWND player, std::int32_t mode) = 0;
    virtual bool setAlignMode(HWND player, std::int32_t mode) = 0;
    // Background colour given as text (BGColor), passed unchanged.
    virtual bool setBackgroundColorText(HWND player, const std::wstring& color) = 0;
};

} // namespace vz
