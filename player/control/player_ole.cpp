// Lifetime, QueryInterface and the OLE embedding side of the control: client site, in-place
// activation (windowed or windowless), object rectangles, input and persistence.
#include "platform/window_proc.h"
#include "player/control/module.h"
#include "player/control/player_control.h"

#include <windowsx.h>

namespace vz::player {

namespace {

// Atomic, because controls can be created on different threads of the process.
std::atomic<unsigned> g_nextPlayerId{1};

} // namespace

HRESULT createPlayerControl(REFIID riid, void** ppv) {
    auto* control = new (std::nothrow) PlayerControl();
    if (!control) {
        return E_OUTOFMEMORY;
    }
    // QueryInterface adds the caller's reference and Release gives up the creator's. If the
    // interface is not supported, that Release is the last one and deletes the control, so no
    // separate clean-up is needed.
    const HRESULT hr = control->QueryInterface(riid, ppv);
    control->Release();
    return hr;
}

// The engine mode is read once here; a later change of the environment affects only controls
// created after it.
PlayerControl::PlayerControl() : id_(g_nextPlayerId++), engineMode_(engineModeRequested()) {
    // Keeps the module loaded as long as this control exists; the destructor's moduleUnlock is its
    // counterpart.
    moduleLock();
    // Message-only window: the frame timer and the posted start of a movie run through it.
    timerWindow_.reset(::CreateWindowExW(0, timerWindowClass(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         moduleInstance(), this));
    log(JsonLine().field("ev", "create").field("engine", engineMode_).str());
}

PlayerControl::~PlayerControl() {
    if (inPlaceActive_) {
        deactivate();
    }
    // The engine client was given the timer window for its arrival messages, so it is closed while
    // that window still exists.
    engineClose();
    // Detach the windows first: no message may reach (and re-reference) a dying object.
    detachWindowObject(innerWindow_.get());
    detachWindowObject(timerWindow_.get());
    innerWindow_.reset();
    timerWindow_.reset();
    log(JsonLine().field("ev", "destroy").str());
    // Comes last, since the module may be unloaded once its count has dropped.
    moduleUnlock();
}

HRESULT STDMETHODCALLTYPE PlayerControl::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) {
        return E_POINTER;
    }
    IUnknown* out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
        // COM compares objects by their IUnknown pointer, so this must be the same address each
        // time.
        out = static_cast<IDispatch*>(this);
    } else if (riid == IID_IOleObject) {
        out = &oleObject_;
    } else if (riid == IID_IOleInPlaceObject || riid == IID_IOleInPlaceObjectWindowless) {
        out = &inPlaceObject_;
    } else if (riid == IID_IOleWindow) {
        // IOleWindow is a base of several interfaces here; the in-place object answers for it, so
        // GetWindow reports the inner window.
        out = static_cast<IOleInPlaceObject*>(&inPlaceObject_);
    } else if (riid == IID_IOleInPlaceActiveObject) {
        out = &inPlaceActiveObject_;
    } else if (riid == IID_IOleControl) {
        out = &oleControl_;
    } else if (riid == IID_IViewObject || riid == IID_IViewObject2) {
        // IViewObject2 extends IViewObject, so one pointer serves both. The same holds for
        // IPersist and IPersistStreamInit below.
        out = &viewObject_;
    } else if (riid == IID_IPersistStreamInit || riid == IID_IPersist) {
        out = &persist_;
    } else if (riid == IID_IConnectionPointContainer) {
        out = &cpContainer_;
    }
    if (!out) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    out->AddRef();
    *ppv = out;
    return S_OK;
}

ULONG STDMETHODCALLTYPE PlayerControl::AddRef() {
    return ++refs_;
}

ULONG STDMETHODCALLTYPE PlayerControl::Release() {
    // The count is copied because refs_ must not be read once the object is deleted.
    const ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// ---- IOleObject ----

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::SetClientSite(IOleClientSite* site) {
    // Movies are fetched through this site, so it should be set before a movie is loaded. Passing
    // null lets the old site go.
    owner_.site_ = ComPtr<IOleClientSite>(site);
    owner_.log(JsonLine().field("ev", "op").field("op", "SetClientSite").field("set", site != nullptr).str());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::GetClientSite(IOleClientSite** site) {
    if (!site) {
        return E_POINTER;
    }
    *site = owner_.site_.get();
    // The reference belongs to the caller. Having no site is not an error: the answer is then S_OK
    // with a null pointer.
    if (*site) {
        (*site)->AddRef();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::Close(DWORD) {
    owner_.log(JsonLine().field("ev", "op").field("op", "Close").str());
    if (owner_.inPlaceActive_) {
        owner_.deactivate();
    }
    if (owner_.timerWindow_) {
        ::KillTimer(owner_.timerWindow_.get(), kFrameTimer);
        ::KillTimer(owner_.timerWindow_.get(), kScriptTimer);
    }
    owner_.playing_ = false;
    owner_.engineClose();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND,
                                                           LPCRECT pos) {
    // The site passed with the verb only fills a gap; one set through SetClientSite is kept.
    if (site && !owner_.site_) {
        owner_.site_ = ComPtr<IOleClientSite>(site);
    }
    switch (verb) {
    case OLEIVERB_INPLACEACTIVATE:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_SHOW:
    case OLEIVERB_PRIMARY: {
        const HRESULT hr = owner_.activate(pos);
        owner_.log(JsonLine()
                       .field("ev", "op")
                       .field("op", "DoVerb")
                       .field("verb", static_cast<int64_t>(verb))
                       .field("ok", SUCCEEDED(hr))
                       .field("windowless", owner_.windowless_)
                       .str());
        return hr;
    }
    case OLEIVERB_HIDE:
        // Hiding leaves the control active. A windowless control has no window to hide, and the
        // verb still succeeds.
        if (owner_.innerWindow_) {
            ::ShowWindow(owner_.innerWindow_.get(), SW_HIDE);
        }
        return S_OK;
    default:
        // This is a success code, so a container that tests with SUCCEEDED goes on after an
        // unknown verb.
        return OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::GetUserClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = kPlayerClassId;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::SetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT || !size) {
        return E_INVALIDARG;
    }
    // Only remembered for GetExtent. The control's place on screen comes from pos_, which
    // activation and SetObjectRects set.
    owner_.extent_ = *size;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::GetExtent(DWORD aspect, SIZEL* size) {
    if (aspect != DVASPECT_CONTENT || !size) {
        return E_INVALIDARG;
    }
    *size = owner_.extent_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::OleObject::GetMiscStatus(DWORD, DWORD* status) {
    if (!status) {
        return E_POINTER;
    }
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
}

// ---- activation ----

HRESULT PlayerControl::activate(LPCRECT pos) {
    // Activating an active control only moves it, so the site is not told of a second activation
    // that deactivate would not balance.
    if (inPlaceActive_) {
        if (pos) {
            setRects(*pos);
        }
        return S_OK;
    }
    if (!site_) {
        return E_UNEXPECTED;
    }
    if (FAILED(site_.as(inPlaceSite_)) || !inPlaceSite_) {
        return E_NOINTERFACE;
    }
    windowless_ = false;
    // Windowless mode needs all of these: wmode "transparent", a site with the windowless
    // interface, and its consent. The consent is compared with S_OK because a refusal is S_FALSE,
    // which SUCCEEDED would accept.
    if (_wcsicmp(wmode_.c_str(), L"transparent") == 0 && SUCCEEDED(inPlaceSite_.as(windowlessSite_)) &&
        windowlessSite_ && windowlessSite_->CanWindowlessActivate() == S_OK) {
        BOOL noRedraw = FALSE;
        // A failure after the site has agreed ends the activation; it does not fall back to a
        // window.
        if (FAILED(windowlessSite_->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS))) {
            windowlessSite_ = nullptr;
            inPlaceSite_ = nullptr;
            return E_FAIL;
        }
        windowless_ = true;
    } else {
        // The query above may have filled this pointer although the site then refused. It must be
        // cleared, since invalidate and deactivate pick the windowless path by it.
        windowlessSite_ = nullptr;
        if (inPlaceSite_->CanInPlaceActivate() != S_OK || FAILED(inPlaceSite_->OnInPlaceActivate())) {
            inPlaceSite_ = nullptr;
            return E_FAIL;
        }
    }

    // The site tells where the control sits (a DoVerb rectangle wins).
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> uiWindow;
    RECT sitePos{}, clip{};
    OLEINPLACEFRAMEINFO frameInfo{};
    // The site reads the structure's size to know its layout, so it has to be set before the call.
    frameInfo.cb = sizeof frameInfo;
    if (SUCCEEDED(inPlaceSite_->GetWindowContext(frame.put(), uiWindow.put(), &sitePos, &clip, &frameInfo))) {
        pos_ = sitePos;
    }
    if (pos) {
        pos_ = *pos;
    }

    if (!windowless_) {
        HWND parent = nullptr;
        if (FAILED(inPlaceSite_->GetWindow(&parent)) || !parent) {
            // The site has been told of the activation by now, so each failure from here on must
            // take that back before returning.
            inPlaceSite_->OnInPlaceDeactivate();
            inPlaceSite_ = nullptr;
            return E_FAIL;
        }
        // The window takes a width and a height, not a second corner: the rectangle 10, 20, 110,
        // 70 makes a child of 100 by 50 pixels at 10, 20.
        innerWindow_.reset(::CreateWindowExW(
            0, innerWindowClass(), L"VzPlayer", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, pos_.left, pos_.top,
            pos_.right - pos_.left, pos_.bottom - pos_.top, parent, nullptr, moduleInstance(), this));
        if (!innerWindow_) {
            inPlaceSite_->OnInPlaceDeactivate();
            inPlaceSite_ = nullptr;
            return E_FAIL;
        }
    }
    // Must be set before the redraw, because invalidate does nothing for an inactive control.
    inPlaceActive_ = true;
    // A movie loaded before activation may have been opened with the 1 by 1 minimum; now the true
    // size is known.
    engineResize();
    invalidate();
    return S_OK;
}

HRESULT PlayerControl::deactivate() {
    if (!inPlaceActive_) {
        return S_OK;
    }
    // Cleared first, so that a container which calls back from the steps below finds the control
    // inactive and gets S_OK at once.
    inPlaceActive_ = false;
    innerWindow_.reset();
    // The site is told through the interface it was activated with. TRUE says that no redraw is
    // needed.
    if (windowlessSite_) {
        windowlessSite_->OnInPlaceDeactivateEx(TRUE);
    } else if (inPlaceSite_) {
        inPlaceSite_->OnInPlaceDeactivate();
    }
    windowlessSite_ = nullptr;
    inPlaceSite_ = nullptr;
    windowless_ = false;
    return S_OK;
}

void PlayerControl::setRects(const RECT& pos) {
    // Compared before pos_ is overwritten. Going from 0, 0, 100, 50 to 10, 10, 110, 60 keeps the
    // size, so the engine hears nothing of a mere move.
    const bool resized =
        pos.right - pos.left != pos_.right - pos_.left || pos.bottom - pos.top != pos_.bottom - pos_.top;
    pos_ = pos;
    if (resized) {
        engineResize();
    }
    if (innerWindow_) {
        ::MoveWindow(innerWindow_.get(), pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top, TRUE);
    }
    invalidate();
}

// ---- IOleInPlaceObjectWindowless ----

HRESULT STDMETHODCALLTYPE PlayerControl::InPlaceObject::GetWindow(HWND* hwnd) {
    if (!hwnd) {
        return E_POINTER;
    }
    *hwnd = owner_.innerWindow_.get();
    // An inactive or windowless control has no window of its own and answers E_FAIL with a null
    // handle.
    return *hwnd ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE PlayerControl::InPlaceObject::InPlaceDeactivate() {
    owner_.log(JsonLine().field("ev", "op").field("op", "InPlaceDeactivate").str());
    return owner_.deactivate();
}

// The clip rectangle is not used; the control takes the full position.
HRESULT STDMETHODCALLTYPE PlayerControl::InPlaceObject::SetObjectRects(LPCRECT pos, LPCRECT) {
    if (!pos) {
        return E_POINTER;
    }
    owner_.setRects(*pos);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::InPlaceObject::OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp,
                                                                        LRESULT* result) {
    if (result) {
        *result = 0;
    }
    HWND window = nullptr;
    // A windowless control has no handle, so the engine's input gets the container's window from
    // the site.
    if (owner_.windowlessSite_) {
        owner_.windowlessSite_->GetWindow(&window);
    }
    // In windowless mode mouse positions count from the container's window, so the control's
    // corner is passed along. onInnerMessage passes 0, 0 because its positions already count from
    // the control.
    owner_.engineInput(window, msg, wp, lp, POINT{owner_.pos_.left, owner_.pos_.top});
    owner_.logInput(msg, wp, lp);
    // S_OK tells the container that the message was handled and needs no default treatment.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::InPlaceActiveObject::GetWindow(HWND* hwnd) {
    if (!hwnd) {
        return E_POINTER;
    }
    *hwnd = owner_.innerWindow_.get();
    return *hwnd ? S_OK : E_FAIL;
}

// ---- IOleControl, IPersistStreamInit ----

HRESULT STDMETHODCALLTYPE PlayerControl::OleControl::GetControlInfo(CONTROLINFO* info) {
    if (!info) {
        return E_POINTER;
    }
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::PersistStreamInit::GetClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = kPlayerClassId;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::PersistStreamInit::GetSizeMax(ULARGE_INTEGER* size) {
    if (!size) {
        return E_POINTER;
    }
    // Zero tells the container that saving needs no room in its stream.
    size->QuadPart = 0;
    return S_OK;
}

// ---- windows ----

void PlayerControl::logInput(UINT msg, WPARAM wp, LPARAM lp) {
    const char* name = nullptr;
    switch (msg) {
    case WM_LBUTTONDOWN:
        name = "lbuttondown";
        break;
    case WM_LBUTTONUP:
        name = "lbuttonup";
        break;
    case WM_RBUTTONDOWN:
        name = "rbuttondown";
        break;
    case WM_RBUTTONUP:
        name = "rbuttonup";
        break;
    case WM_KEYDOWN:
        name = "keydown";
        break;
    case WM_CHAR:
        name = "char";
        break;
    case WM_CONTEXTMENU:
        name = "contextmenu";
        break;
    default:
        return; // moves and the rest would flood the transcript
    }
    JsonLine line;
    line.field("ev", "input").field("msg", name);
    // For key messages the number is in wp: a virtual key code for WM_KEYDOWN, a character code
    // for WM_CHAR.
    if (msg == WM_KEYDOWN || msg == WM_CHAR) {
        line.field("key", static_cast<int64_t>(wp));
    } else {
        // The macros keep the sign, so a button released left of the window during a drag gives a
        // negative x. WM_CONTEXTMENU carries screen positions, the button messages carry window
        // positions.
        line.field("x", GET_X_LPARAM(lp)).field("y", GET_Y_LPARAM(lp));
    }
    log(line.str());
}

LRESULT PlayerControl::onInnerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Input goes to the engine first and then through the switch below. WM_KILLFOCUS is named
    // because it lies outside both the mouse and the key range.
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
        msg == WM_KILLFOCUS) {
        ComPtr<IDispatch> keepAlive(this);
        engineInput(hwnd, msg, wp, lp, POINT{0, 0});
    }
    switch (msg) {
    case WM_PAINT: {
        PaintGuard paint(hwnd);
        RECT client;
        ::GetClientRect(hwnd, &client);
        if (enginePaint(paint.dc(), client, true)) {
            return 0;
        }
        StageLook look;
        look.backgroundRgb = backgroundRgb();
        look.caption = caption();
        blitStage(paint.dc(), client, renderStage(client.right, client.bottom, look));
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims that the background is erased; WM_PAINT covers the whole client area, and erasing
        // first would only flicker.
        return 1;
    case WM_NCDESTROY:
        // Destroyed with the container's window: the handle is no longer ours to destroy.
        if (innerWindow_.get() == hwnd) {
            (void)innerWindow_.release();
        }
        break;
    // A child window does not get the keyboard focus from a click by itself; without SetFocus no
    // key messages would arrive here.
    case WM_LBUTTONDOWN:
        ::SetFocus(hwnd);
        logInput(msg, wp, lp);
        return 0;
    case WM_RBUTTONUP:
        logInput(msg, wp, lp);
        // With the standard menu on, a right click asks for the context menu (DefWindowProc sends
        // WM_CONTEXTMENU); with it off the click is the movie's.
        if (menu_) {
            break;
        }
        return 0;
    case WM_CONTEXTMENU:
        // The player's own menu: the stand-in shows none, and the request is not passed on to the
        // parent (a container that wants right clicks subclasses this window).
        logInput(msg, wp, lp);
        return 0;
    default:
        logInput(msg, wp, lp);
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT PlayerControl::onTimerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A container may release the control inside an event fired from here.
    ComPtr<IDispatch> keepAlive(msg == WM_TIMER || msg == WM_APP || msg == kEngineArrivalMessage ? this
                                                                                                 : nullptr);
    if (msg == kEngineArrivalMessage) {
        // A copy again, because an event handled in onArrivals may close the engine and empty the
        // member.
        if (const auto engine = engine_) {
            engine->onArrivals();
        }
        return 0;
    }
    if (msg == WM_TIMER && wp == kFrameTimer) {
        onFrameTimer();
        return 0;
    }
    if (msg == WM_TIMER && wp == kScriptTimer) {
        ::KillTimer(hwnd, kScriptTimer);
        // Windows timers repeat, but a wake is wanted once. The timer is killed before the script
        // runs, so the one that scheduleScript sets afterwards survives.
        onScriptTimer();
        return 0;
    }
    // If generation 3 was posted and the movie was then unloaded, loadGeneration_ is 4 and the old
    // message falls through to the default procedure, which ignores it.
    if (msg == WM_APP && static_cast<unsigned>(wp) == loadGeneration_) {
        startMovie();
        return 0;
    }
    // The window is being destroyed already, so the holder gives up the handle instead of
    // destroying it again later.
    if (msg == WM_NCDESTROY && timerWindow_.get() == hwnd) {
        (void)timerWindow_.release();
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace vz::player
