// The player host over an ActiveX player control: loads the control's code from bytes in memory
// and hosts one control per player window, implementing what the forms ask of a player
// (platform/player_host.h) and a few operations more that the tests observe the control with.
// Everything is called on the user-interface thread, except the layer alpha, which any thread
// may use.
//
// A player window is a window of the host's own class and the control's in-place site:
//  - windowed: a child of the form window; the control draws into its own child window, the
//    "inner window";
//  - transparent: a layered pop-up owned by the form window; the control runs windowless and the
//    host draws it with UpdateLayeredWindow, forwarding mouse and keyboard input to it.
// When a movie calls its container (ExternalInterface), the player window sends the form window
// (its parent, or owner for transparent players) WM_NOTIFY with code kFlashCallNotifyCode and a
// FlashCallNotification (platform/flash_call_notification.h); the form answers with
// setReturnValue() during that message and returns 1.
//
// Failures are results: operations give false, an empty optional or a null handle; nothing
// throws. See docs/player-host.md.
#pragma once

#include "platform/byte_source.h"
#include "platform/com_ptr.h"
#include "platform/flash_call_notification.h"
#include "platform/player_host.h"
#include "platform/win_handles.h"

#include <windows.h>

#include <objidl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace vz {

class MemoryModule;

// The longest answer CallFunction hands back; longer answers are cut.
constexpr std::size_t kCallFunctionAnswerLimit = 1023;

class PlayerSite;

class ActiveXPlayerHost final : public PlayerHost {
public:
    // Loads the control's code: maps the control DLL held in `bytes` (resource BIN 135) and finds
    // its class factory. When the image needs what only the system loader offers (native TLS), it
    // is written into a private, exclusively created folder and loaded from there. Null on failure.
    static std::unique_ptr<ActiveXPlayerHost> load(const void* bytes, std::size_t size) noexcept;
    // Unloads the code: destroys the player windows still open, then unmaps the code and removes
    // any file written for it.
    ~ActiveXPlayerHost() override;
    ActiveXPlayerHost(const ActiveXPlayerHost&) = delete;
    ActiveXPlayerHost& operator=(const ActiveXPlayerHost&) = delete;

    // An address inside the loaded control code (diagnostics: shows where the image lives).
    const void* codeAddress() const noexcept { return reinterpret_cast<const void*>(getClassObject_); }

    // True only with more than 15 bits per pixel and layered-window updates available.
    bool transparencyAvailable() noexcept override;

    // The control is created and activated in the new window; null on any failure. A windowed
    // player is visible at once; a transparent one is shown by its form once placed.
    HWND createWindowedPlayer(HWND formWindow, const RECT& rect) noexcept override;
    HWND createTransparentPlayer(HWND formWindow, int x, int y, int width, int height) noexcept override;
    // Destroys a player window (any other window is left alone).
    void destroyPlayer(HWND player) noexcept override;

    // The control's own window of a windowed player; the player window itself for a transparent
    // one (the control has no window then). Null for a window that is not a player.
    HWND innerWindow(HWND player) noexcept override;
    bool isPlayerWindow(HWND window) const noexcept;
    // Requests made before a handler is set, or after the player window has gone, fail.
    void setResourceHandler(HWND player, PlayerResourceHandler handler) noexcept override;

    // Movie from memory, served to the control under a private URL. The host keeps the source it
    // is given (one for every request of the control); the pointer form copies the bytes first.
    bool putMovieFromMemory(HWND player, SharedBytes movie) noexcept override;
    bool putMovieFromMemory(HWND player, const void* bytes, std::size_t size) noexcept;
    bool putMovie(HWND player, const std::wstring& path) noexcept override;
    bool putBase(HWND player, const std::wstring& folder) noexcept override;
    bool putScale(HWND player,
                  const std::wstring& scale) noexcept override; // "ShowAll", "ExactFit", "NoScale"
    bool putBackgroundColor(HWND player, std::int32_t colorRef) noexcept override; // 0x00BBGGRR
    bool putFlashVars(HWND player, const std::wstring& flashVars) noexcept override;
    bool putWMode(HWND player,
                  const std::wstring& mode) noexcept override; // "window", "opaque", "transparent"
    bool putStandardMenu(HWND player, bool on) noexcept override;

    bool setVariable(HWND player, const std::wstring& name, const std::wstring& value) noexcept override;
    std::optional<std::wstring> getVariable(HWND player, const std::wstring& name) noexcept override;
    // The answer of an invoke request, cut to kCallFunctionAnswerLimit characters.
    std::optional<std::wstring> callFunction(HWND player, const std::wstring& request) noexcept override;
    // The answer to the call being notified (valid while the form handles the notification).
    bool setReturnValue(HWND player, const std::wstring& answer) noexcept override;

    // Layer alpha of a transparent player (0..255; values outside are clamped). Any thread. A
    // windowed player has none: setting fails and reading gives 0.
    bool setLayerAlpha(HWND player, int alpha) noexcept override;
    int layerAlpha(HWND player) noexcept override;

    bool stop(HWND player) noexcept override;
    bool play(HWND player) noexcept;
    bool gotoFrame(HWND player, std::int32_t frame) noexcept override;
    bool gotoLabel(HWND player, const std::wstring& target, const std::wstring& label) noexcept override;
    bool loadMovie(HWND player, std::int32_t level, const std::wstring& url) noexcept override;
    bool setScaleMode(HWND player, std::int32_t mode) noexcept override;
    bool setAlignMode(HWND player, std::int32_t mode) noexcept override;
    bool setBackgroundColorText(HWND player, const std::wstring& color) noexcept override;
    std::optional<long> currentFrame(HWND player) noexcept;
    std::optional<long> totalFrames(HWND player) noexcept;
    std::optional<long> readyState(HWND player) noexcept;

    // Late-bound access to any other property or method of the control.
    bool putProperty(HWND player, const wchar_t* name, const Variant& value) noexcept;
    std::optional<Variant> getProperty(HWND player, const wchar_t* name) noexcept;

private:
    friend class PlayerSite;
    ActiveXPlayerHost() = default;
    HWND createPlayerWindow(bool transparent, int x, int y, int width, int height, HWND formWindow) noexcept;
    void forget(PlayerSite* site) noexcept;

    std::unique_ptr<MemoryModule> image_;
    UniqueModule fileModule_; // set when the code had to be loaded from a file
    std::wstring fileFolder_; // the private folder of that file
    std::wstring filePath_;
    HRESULT(WINAPI* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
    ComPtr<IClassFactory> factory_;
    std::set<PlayerSite*> sites_;
    bool classRegistered_ = false;
    HINSTANCE classInstance_ = nullptr;
};

} // namespace vz
