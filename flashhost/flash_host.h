// The Flash host: loads the player control's code from bytes in memory and hosts one control
// per player window. Every operation the runtime needs from a player is here; everything is
// called on the user-interface thread, except the layer alpha, which any thread may use.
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
#include "platform/resource_answer.h"
#include "platform/win_handles.h"

#include <windows.h>

#include <objidl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

class MemoryModule;

// Style bit (class-specific range) that selects the transparent mode in createPlayerWindow.
constexpr DWORD kPlayerTransparentStyle = 0x0001;

// The longest answer CallFunction hands back; longer answers are cut.
constexpr std::size_t kCallFunctionAnswerLimit = 1023;

// Answers one URL the control asks for: a readable stream (the host rewinds it), a null stream for
// "not found", or ResourceAnswer::notMine() for a URL the control is to load itself.
using ResourceRequestHandler = std::function<ResourceAnswer(const std::wstring& url)>;
using ResourceHandlerId = std::uintptr_t;

class PlayerSite;

class FlashHost {
public:
    // Load the player code: maps the control DLL held in `bytes` (resource BIN 135) and finds its
    // class factory. When the image needs what only the system loader offers (native TLS), it is
    // written into a private, exclusively created folder and loaded from there. Null on failure.
    static std::unique_ptr<FlashHost> load(const void* bytes, std::size_t size) noexcept;
    // Unload the player code: destroys the player windows still open, then unmaps the code and
    // removes any file written for it.
    ~FlashHost();
    FlashHost(const FlashHost&) = delete;
    FlashHost& operator=(const FlashHost&) = delete;

    // An address inside the loaded control code (diagnostics: shows where the image lives).
    const void* codeAddress() const noexcept { return reinterpret_cast<const void*>(getClassObject_); }

    // True only with more than 15 bits per pixel and layered-window updates available.
    static bool transparencyAvailable() noexcept;

    // Registers the resource request handler of one form (`context` identifies the form; pass
    // the same context when creating its player window). Returns the registration handle.
    ResourceHandlerId addResourceRequestHandler(ResourceRequestHandler handler, const void* context);
    void removeResourceRequestHandler(ResourceHandlerId id) noexcept;

    // Create player window. `style` with kPlayerTransparentStyle gives a transparent player: a
    // layered pop-up (WS_POPUP, WS_EX_LAYERED) owned by `formWindow` at the screen rectangle
    // (x, y, width, height); otherwise a child of `formWindow` at that client rectangle
    // (WS_CHILD added). The control is created and activated; null on any failure. `instance` is
    // not used: the window belongs to the host's own class, registered for the host's module.
    HWND createPlayerWindow(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND formWindow,
                            HINSTANCE instance, const void* context) noexcept;

    // The control's own window of a windowed player; the player window itself for a transparent
    // one (the control has no window then). Null for a window that is not a player.
    static HWND innerWindow(HWND player) noexcept;
    static bool isPlayerWindow(HWND window) noexcept;

    // Movie from memory, served to the control under a private URL. The host keeps the source it is
    // given (one for every request of the control); the pointer form copies the bytes first.
    static bool putMovieFromMemory(HWND player, SharedBytes movie) noexcept;
    static bool putMovieFromMemory(HWND player, const void* bytes, std::size_t size) noexcept;
    static bool putMovie(HWND player, std::wstring_view path) noexcept;
    static bool putBase(HWND player, std::wstring_view folder) noexcept;
    static bool putScale(HWND player, std::wstring_view scale) noexcept;  // "ShowAll", "ExactFit", "NoScale"
    static bool putBackgroundColor(HWND player, COLORREF color) noexcept; // 0x00BBGGRR
    static bool putFlashVars(HWND player, std::wstring_view vars) noexcept;
    static bool putWMode(HWND player, std::wstring_view mode) noexcept; // "window", "opaque", "transparent"
    static bool putStandardMenu(HWND player, bool on) noexcept;

    static bool setVariable(HWND player, std::wstring_view name, std::wstring_view value) noexcept;
    static std::optional<std::wstring> getVariable(HWND player, std::wstring_view name) noexcept;
    // The answer of an invoke request, cut to kCallFunctionAnswerLimit characters.
    static std::optional<std::wstring> callFunction(HWND player, std::wstring_view request) noexcept;
    // The answer to the call being notified (valid while the form handles the notification).
    static bool setReturnValue(HWND player, std::wstring_view answer) noexcept;

    // Layer alpha of a transparent player (0..255; values outside are clamped). Any thread.
    static bool setLayerAlpha(HWND player, int alpha) noexcept;
    static std::optional<int> layerAlpha(HWND player) noexcept;

    static bool stop(HWND player) noexcept;
    static bool play(HWND player) noexcept;
    static bool gotoFrame(HWND player, long frame) noexcept;
    static bool gotoLabel(HWND player, std::wstring_view target, std::wstring_view label) noexcept;
    static bool loadMovie(HWND player, long level, std::wstring_view url) noexcept;
    static bool setScaleMode(HWND player, long mode) noexcept;
    static bool setAlignMode(HWND player, long mode) noexcept;
    static bool setBackgroundColorText(HWND player, std::wstring_view color) noexcept;
    static std::optional<long> currentFrame(HWND player) noexcept;
    static std::optional<long> totalFrames(HWND player) noexcept;
    static std::optional<long> readyState(HWND player) noexcept;

    // Late-bound access to any other property or method of the control.
    static bool putProperty(HWND player, const wchar_t* name, const Variant& value) noexcept;
    static std::optional<Variant> getProperty(HWND player, const wchar_t* name) noexcept;

private:
    friend class PlayerSite;
    FlashHost() = default;
    ResourceAnswer requestResource(const void* context, const std::wstring& url) const;
    void forget(PlayerSite* site) noexcept;

    std::unique_ptr<MemoryModule> image_;
    UniqueModule fileModule_; // set when the code had to be loaded from a file
    std::wstring fileFolder_; // the private folder of that file
    std::wstring filePath_;
    HRESULT(WINAPI* getClassObject_)(REFCLSID, REFIID, void**) = nullptr;
    ComPtr<IClassFactory> factory_;
    std::map<ResourceHandlerId, std::pair<const void*, ResourceRequestHandler>> handlers_;
    ResourceHandlerId nextHandlerId_ = 1;
    std::set<PlayerSite*> sites_;
    bool classRegistered_ = false;
    HINSTANCE classInstance_ = nullptr;
};

} // namespace vz
