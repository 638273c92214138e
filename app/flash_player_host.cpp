// The forms' PlayerHost over the ActiveX host adapter: one resource-handler registration per
// player window, made before the window so the control can ask for resources while it starts.
#include "app/runtime_app.h"

#include "flashhost/flash_host.h"

#include <map>

namespace vz {

namespace {

// Serves as both the forms' PlayerHost and the PlayerCode that owns the loaded host. Calls on an
// existing player window are mostly forwarded to FlashHost's static functions. Only creating and
// destroying players, changing a resource handler and the destructor use the state kept here:
// `host_` and one slot per player window.
class FlashPlayerHost final : public PlayerHost, public PlayerCode {
public:
    explicit FlashPlayerHost(std::unique_ptr<FlashHost> host) : host_(std::move(host)) {}
    ~FlashPlayerHost() override {
        // Each registered callback holds a raw pointer to its slot, so the registrations go first,
        // while both the slots and `host_` still exist; the members are destroyed only after this
        // body. Player windows are not destroyed here.
        for (auto& [window, slot] : slots_) {
            host_->removeResourceRequestHandler(slot->id);
        }
    }

    PlayerHost& host() override { return *this; }

    bool transparencyAvailable() override { return FlashHost::transparencyAvailable(); }

    HWND createWindowedPlayer(HWND formWindow, const RECT& rect) override {
        // Turns the rectangle's edges into a size: left 10 and right 330 give x 10 and width 320.
        // As a WS_CHILD window the player is placed relative to the form's client area.
        return create(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, formWindow);
    }

    HWND createTransparentPlayer(HWND formWindow, int x, int y, int width, int height) override {
        // A WS_POPUP window is owned by the form rather than being its child, so x and y are
        // screen coordinates, unlike those of the windowed player.
        return create(WS_EX_LAYERED, WS_POPUP | kPlayerTransparentStyle, x, y, width, height, formWindow);
    }

    void destroyPlayer(HWND player) override {
        // The window may already be gone, for example destroyed together with its parent form; the
        // slot below must be released even then.
        if (IsWindow(player)) {
            DestroyWindow(player);
        }
        // Runs after the window is destroyed, so the resource handler stays registered for as long
        // as the control lives. The registration is removed before the slot is erased, because its
        // callback points into the slot.
        auto it = slots_.find(player);
        if (it != slots_.end()) {
            host_->removeResourceRequestHandler(it->second->id);
            slots_.erase(it);
        }
    }

    HWND innerWindow(HWND player) override { return FlashHost::innerWindow(player); }

    void setResourceHandler(HWND player, PlayerResourceHandler handler) override {
        // The registered callback reads the slot's handler at every request, so a replacement
        // takes effect with the next one, without a new registration. A window that has no slot is
        // ignored.
        auto it = slots_.find(player);
        if (it != slots_.end()) {
            it->second->handler = std::move(handler);
        }
    }

    bool putMovieFromMemory(HWND player, SharedBytes movie) override {
        return FlashHost::putMovieFromMemory(player, std::move(movie));
    }
    bool putMovie(HWND player, const std::wstring& path) override {
        return FlashHost::putMovie(player, path);
    }
    bool putBase(HWND player, const std::wstring& folder) override {
        return FlashHost::putBase(player, folder);
    }
    bool putScale(HWND player, const std::wstring& scale) override {
        return FlashHost::putScale(player, scale);
    }
    bool putBackgroundColor(HWND player, std::int32_t colorRef) override {
        return FlashHost::putBackgroundColor(player, static_cast<COLORREF>(colorRef));
    }
    bool putFlashVars(HWND player, const std::wstring& flashVars) override {
        return FlashHost::putFlashVars(player, flashVars);
    }
    bool putWMode(HWND player, const std::wstring& mode) override {
        return FlashHost::putWMode(player, mode);
    }
    bool putStandardMenu(HWND player, bool on) override { return FlashHost::putStandardMenu(player, on); }
    bool setVariable(HWND player, const std::wstring& name, const std::wstring& value) override {
        return FlashHost::setVariable(player, name, value);
    }
    std::optional<std::wstring> getVariable(HWND player, const std::wstring& name) override {
        return FlashHost::getVariable(player, name);
    }
    std::optional<std::wstring> callFunction(HWND player, const std::wstring& request) override {
        return FlashHost::callFunction(player, request);
    }
    bool setReturnValue(HWND player, const std::wstring& answer) override {
        return FlashHost::setReturnValue(player, answer);
    }
    bool setLayerAlpha(HWND player, int alpha) override { return FlashHost::setLayerAlpha(player, alpha); }
    // A failed read comes back as 0, which the caller cannot tell from a fully transparent layer.
    int layerAlpha(HWND player) override { return FlashHost::layerAlpha(player).value_or(0); }
    bool stop(HWND player) override { return FlashHost::stop(player); }
    bool gotoFrame(HWND player, std::int32_t frame) override { return FlashHost::gotoFrame(player, frame); }
    bool gotoLabel(HWND player, const std::wstring& target, const std::wstring& label) override {
        return FlashHost::gotoLabel(player, target, label);
    }
    bool loadMovie(HWND player, std::int32_t level, const std::wstring& url) override {
        return FlashHost::loadMovie(player, level, url);
    }
    bool setScaleMode(HWND player, std::int32_t mode) override {
        return FlashHost::setScaleMode(player, mode);
    }
    bool setAlignMode(HWND player, std::int32_t mode) override {
        return FlashHost::setAlignMode(player, mode);
    }
    bool setBackgroundColorText(HWND player, const std::wstring& color) override {
        return FlashHost::setBackgroundColorText(player, color);
    }

private:
    // Kept on the heap so that its address stays the same when ownership moves into the map; the
    // callback and the player window were both given that address.
    struct Slot {
        PlayerResourceHandler handler;
        ResourceHandlerId id = 0;
    };

    HWND create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND formWindow) {
        auto slot = std::make_unique<Slot>();
        Slot* raw = slot.get();
        // The handler is still empty while the window is being created, so requests made then get
        // a default ResourceAnswer until setResourceHandler supplies one.
        raw->id = host_->addResourceRequestHandler(
            [raw](const std::wstring& url) { return raw->handler ? raw->handler(url) : ResourceAnswer(); },
            raw);
        HWND window = host_->createPlayerWindow(exStyle, style, x, y, width, height, formWindow,
                                                GetModuleHandleW(nullptr), raw);
        if (!window) {
            // The slot is freed on return, so its registration has to go first; otherwise the
            // callback would be left with a dangling pointer.
            host_->removeResourceRequestHandler(raw->id);
            return nullptr;
        }
        // Moves only the owning pointer: `raw`, as held by the callback, stays valid.
        slots_[window] = std::move(slot);
        return window;
    }

    std::unique_ptr<FlashHost> host_;
    std::map<HWND, std::unique_ptr<Slot>> slots_;
};

} // namespace

// Null when the player code cannot be loaded; otherwise the returned object owns the host and must
// outlive the players it creates.
std::unique_ptr<PlayerCode> loadPlayerCode(const void* bytes, std::size_t size) {
    std::unique_ptr<FlashHost> host = FlashHost::load(bytes, size);
    if (!host) {
        return nullptr;
    }
    return std::make_unique<FlashPlayerHost>(std::move(host));
}

} // namespace vz
