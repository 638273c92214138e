// A form's player window and what depends on the form's kind: where the player sits, how it is
// shown, what the form's opacity acts on, how it follows the form's moves and which window is
// subclassed. A windowed form's player is a child of the form window; a transparent form's is a
// layered pop-up owned by the form window, drawn with the movie's own alpha over the desktop,
// that follows the form window's rectangle.
//
// The surface owns the player window: it is made and given back through the player host (the
// destructor gives it back), and the window whose messages the form sees first is subclassed
// for as long as the surface holds it.
#pragma once

#include "platform/player_host.h"
#include "platform/window_proc.h"

#include <windows.h>

namespace vz {

// Sees the player's input window's messages first; what it does not consume it passes on with
// DefSubclassProc.
class PlayerMessageSink {
public:
    virtual LRESULT onPlayerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~PlayerMessageSink() = default;
};

class PlayerSurface {
public:
    PlayerSurface(PlayerHost& host, PlayerMessageSink& sink) noexcept : host_(host), sink_(sink) {}
    // Gives the player window back through the player host.
    virtual ~PlayerSurface();
    PlayerSurface(const PlayerSurface&) = delete;
    PlayerSurface& operator=(const PlayerSurface&) = delete;

    virtual bool transparent() const noexcept = 0;
    // The player window; null before it is made and after it is released.
    HWND window() const noexcept { return window_; }
    // The window whose messages the form sees first, which script calls name as the form's player
    // window: the control's own window inside a windowed player, a transparent player's pop-up.
    virtual HWND inputWindow() const = 0;
    // The player window or the control's window in it (focus moving between them stays in the form).
    bool isPlayerWindow(HWND window) const;
    // Subclasses the input window for the sink.
    void subclass();
    // The form's close: the player stops, loses its subclass and is given back.
    void release();

    virtual void show();
    void hide();
    // Where the player goes in the form window; `area` is the part of the client area left to it
    // (above the status bar).
    virtual void place(HWND formWindow, const RECT& area) = 0;
    // The form's opacity, 0..255; false when it cannot be applied.
    virtual bool setOpacity(HWND formWindow, int alpha) = 0;
    virtual int opacity() = 0;
    // The form window moved (WM_MOVE, WM_MOVING), and the player window did (its WM_MOVE).
    virtual void formMoved(HWND formWindow) { (void)formWindow; }
    virtual void playerMoved(HWND formWindow) { (void)formWindow; }
    // The window that takes the mouse as soon as a drag is armed; null: the first press takes it.
    virtual HWND armedCaptureWindow() const { return nullptr; }
    // Paints what the form window shows around the player.
    virtual void paint(HDC dc, HWND formWindow) {
        (void)dc;
        (void)formWindow;
    }

protected:
    PlayerHost& host_;
    HWND window_ = nullptr;

private:
    PlayerMessageSink& sink_;
    WindowSubclass<PlayerMessageSink, &PlayerMessageSink::onPlayerMessage> subclass_;
};

// The player as a child of the form window, optionally at a fixed size centred in a surround
// colour; the form's opacity makes the form window layered.
class WindowedPlayerSurface final : public PlayerSurface {
public:
    using PlayerSurface::PlayerSurface;

    // A fixed player size (the form record's), centred in the client area over `surround`.
    void setFixedSize(int width, int height, COLORREF surround) noexcept;
    bool fixedSize() const noexcept { return fixedSize_; }
    // Makes the player over the form's client area.
    bool create(HWND formWindow, const RECT& client);

    bool transparent() const noexcept override { return false; }
    HWND inputWindow() const override;
    void place(HWND formWindow, const RECT& area) override;
    bool setOpacity(HWND formWindow, int alpha) override;
    int opacity() override { return opacity_; }
    void paint(HDC dc, HWND formWindow) override;

private:
    bool fixedSize_ = false;
    int width_ = 0;
    int height_ = 0;
    COLORREF surround_ = 0;
    int opacity_ = 255;
};

// The player as a layered pop-up over the form window's rectangle; the form's opacity is the
// player's layer alpha.
class TransparentPlayerSurface final : public PlayerSurface {
public:
    using PlayerSurface::PlayerSurface;

    // Makes the player at the form's screen rectangle.
    bool create(HWND formWindow, int x, int y, int width, int height);
    // Shows it as the form starts (`showCommand`), above every other window when `topmost`.
    void start(int showCommand, bool topmost);

    bool transparent() const noexcept override { return true; }
    HWND inputWindow() const override { return window_; }
    void show() override;
    void place(HWND formWindow, const RECT& area) override;
    bool setOpacity(HWND formWindow, int alpha) override;
    int opacity() override;
    void formMoved(HWND formWindow) override;
    void playerMoved(HWND formWindow) override;
    // The pop-up is a window of its own: it takes the mouse at once.
    HWND armedCaptureWindow() const override { return window_; }
};

} // namespace vz
