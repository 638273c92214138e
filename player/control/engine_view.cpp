// Engine mode, seen and touched: the host's view of the stage goes to the engine before a load,
// the engine's pictures (frame events) are kept and painted in the control's window or into the
// host's layered drawing, and the input the form lets through reaches the movie at the player's
// client coordinates.
#include "player/control/player_control.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vz::player {

namespace {

constexpr const char* kEngineScaleNames[] = {"showAll", "noBorder", "exactFit", "noScale"};

// AlignMode's bits (1 left, 2 right, 4 top, 8 bottom) as the letters of the engine's align.
std::string alignLetters(long mode) {
    std::string letters;
    if (mode & 4) {
        letters += 'T';
    }
    if (mode & 8) {
        letters += 'B';
    }
    if (mode & 1) {
        letters += 'L';
    }
    if (mode & 2) {
        letters += 'R';
    }
    return letters;
}

const char* buttonName(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return "left";
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return "right";
    default:
        return "middle";
    }
}

} // namespace

bool PlayerControl::engineTransparent() const {
    return _wcsicmp(wmode_.c_str(), L"transparent") == 0;
}

void PlayerControl::engineSendView() {
    const auto engine = engine_;
    if (!engine) {
        return;
    }
    EngineClient::Request view = engine->request("view");
    view.line.field("scale", kEngineScaleNames[std::clamp<long>(scaleMode_, 0, 3)])
        .field("align", alignLetters(alignMode_));
    if (backgroundColor_ >= 0) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "#%06lX",
                      static_cast<unsigned long>(backgroundColor_ & 0xFFFFFF));
        view.line.field("background", colour);
    } else {
        view.line.raw("background", "null");
    }
    view.line.field("transparent", engineTransparent());
    const EngineReply reply = engine->send(view);
    if (!reply.ok || reply.fields.flag("pending")) {
        JsonLine line;
        line.field("ev", "engine").field("what", "view").field("ok", reply.ok);
        if (reply.ok) {
            line.field("pending", true); // the movie playing keeps its view until the next load
        } else {
            line.field("error", reply.error);
        }
        log(line.str());
    }
}

void PlayerControl::engineStartFrames() {
    const auto engine = engine_;
    if (!engine) {
        return;
    }
    enginePictureShown_ = false;
    // The movie changes its picture at most at its own frame rate; buttons' states follow the
    // mouse between frames, so a slow movie still gets pictures often enough to feel live.
    const int rate = std::clamp(static_cast<int>(std::ceil(engineMovie_.frameRate)), 24, 60);
    EngineClient::Request frames = engine->request("frames");
    frames.line.field("on", true).field("maxRate", rate).field("window", 2);
    const EngineReply reply = engine->send(frames);
    if (!reply.ok) {
        log(JsonLine()
                .field("ev", "engine")
                .field("what", "frames")
                .field("ok", false)
                .field("error", reply.error)
                .str());
    }
}

void PlayerControl::engineFrame(const JsonObject& frame) {
    const int64_t seq = frame.integer("seq", 0);
    std::string error;
    const bool taken = enginePicture_.take(frame, error);
    if (taken) {
        enginePictureError_.clear();
        if (!enginePictureShown_) {
            enginePictureShown_ = true;
            log(JsonLine()
                    .field("ev", "engine")
                    .field("what", "picture")
                    .field("seq", seq)
                    .field("width", enginePicture_.width())
                    .field("height", enginePicture_.height())
                    .str());
        }
    } else if (error != enginePictureError_) {
        // Once per distinct fault: the form keeps the picture it has.
        enginePictureError_ = error;
        log(JsonLine()
                .field("ev", "engine")
                .field("what", "picture")
                .field("ok", false)
                .field("error", error)
                .field("kept", !enginePicture_.empty())
                .str());
    }
    // Painted or dropped, the frame is done: the engine may capture the next one.
    if (const auto engine = engine_) {
        EngineClient::Request done = engine->request("frameDone");
        done.line.field("seq", seq);
        engine->post(done);
    }
    if (taken) {
        invalidate();
    }
}

bool PlayerControl::enginePaint(HDC dc, const RECT& bounds, bool fillAround) {
    if (!engineMode_ || enginePicture_.empty()) {
        return false;
    }
    const RECT covered = enginePicture_.paint(dc, bounds);
    if (fillAround) {
        // A picture of the size before a resize, until the engine sends one of the new size.
        const uint32_t rgb = backgroundRgb();
        UniqueBrush brush(::CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
        const RECT right{covered.right, bounds.top, bounds.right, bounds.bottom};
        const RECT below{bounds.left, covered.bottom, covered.right, bounds.bottom};
        for (const RECT& r : {right, below}) {
            if (r.right > r.left && r.bottom > r.top) {
                ::FillRect(dc, &r, brush.get());
            }
        }
    }
    return true;
}

bool PlayerControl::engineInput(HWND window, UINT msg, WPARAM wp, LPARAM lp, POINT origin) {
    const auto engine = engine_;
    if (!engineMode_ || !engineLoaded_ || !engine || !engine->alive()) {
        return false;
    }
    EngineClient::Request request;
    auto mouse = [&](const char* type, int x, int y) {
        request = engine->request("mouse");
        request.line.field("type", type)
            .field("x", static_cast<int>(x - origin.x))
            .field("y", static_cast<int>(y - origin.y));
    };
    switch (msg) {
    case WM_MOUSEMOVE:
        mouse("move", GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if ((msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) && menu_) {
            return false; // the right button asks for the context menu
        }
        mouse("down", GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        request.line.field("button", buttonName(msg));
        if (window && !::GetCapture()) {
            ::SetCapture(window); // the release reaches the movie outside the window too
        }
        break;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        if (msg == WM_RBUTTONUP && menu_) {
            return false;
        }
        mouse("up", GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        request.line.field("button", buttonName(msg));
        if (window && ::GetCapture() == window) {
            ::ReleaseCapture();
        }
        break;
    case WM_MOUSEWHEEL: {
        POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; // screen coordinates
        if (window) {
            ::ScreenToClient(window, &at);
        }
        mouse("wheel", at.x, at.y);
        request.line.field("delta", static_cast<int>(GET_WHEEL_DELTA_WPARAM(wp)));
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        if (wp < 1 || wp > 254) {
            return false;
        }
        const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
        request = engine->request("key");
        request.line.field("type", down ? "down" : "up").field("vk", static_cast<int>(wp));
        if (down && window) {
            // The characters this key types are already queued (TranslateMessage posts them
            // before the key is dispatched): they go with the key, and their WM_CHAR is not sent
            // again on its own.
            engineCharsSent_ = 0;
            MSG next;
            // Only looked at: the message stays queued for the form's own handling.
            if (::PeekMessageW(&next, window, WM_CHAR, WM_CHAR, PM_NOREMOVE)) {
                request.line.field("text", toUtf8(std::wstring(1, static_cast<wchar_t>(next.wParam))));
                engineCharsSent_ = 1;
            }
        }
        break;
    }
    case WM_CHAR:
        if (engineCharsSent_ > 0) {
            --engineCharsSent_; // went with its key
            return true;
        }
        request = engine->request("char");
        request.line.field("text", toUtf8(std::wstring(1, static_cast<wchar_t>(wp))));
        break;
    case WM_KILLFOCUS:
        engineCharsSent_ = 0;
        return false;
    default:
        return false;
    }
    engine->post(request);
    return true;
}

} // namespace vz::player
