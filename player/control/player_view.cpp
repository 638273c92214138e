// IViewObject2: the windowless (transparent) drawing, and the connection point of the events.
#include "player/control/module.h"
#include "player/control/player_control.h"

namespace vz::player {

// Tries the engine's own picture first; only when enginePaint returns false is the stage rendered
// here and copied with blitStage. The target device, the clipping rectangle and the continue
// callback are ignored, so a caller cannot interrupt the drawing.
HRESULT STDMETHODCALLTYPE PlayerControl::ViewObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC,
                                                          HDC draw, LPCRECTL bounds, LPCRECTL,
                                                          BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) {
        return DV_E_DVASPECT;
    }
    if (!draw) {
        return E_INVALIDARG;
    }
    // A windowless control falls back to its stored position when the caller gives no bounds;
    // given bounds take precedence in both modes.
    RECT r = owner_.pos_;
    if (bounds) {
        r = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
    } else if (!owner_.windowless_) {
        return E_INVALIDARG; // a windowed control paints itself; a caller must say where
    }
    if (owner_.enginePaint(draw, r, !owner_.engineTransparent())) {
        return S_OK;
    }
    StageLook look;
    look.backgroundRgb = owner_.backgroundRgb();
    look.caption = owner_.caption();
    look.transparent = _wcsicmp(owner_.wmode_.c_str(), L"transparent") == 0;
    // The picture has exactly the size of r, because blitStage draws nothing when the pixel count
    // and the bounds disagree. An inverted or empty rectangle gives an empty vector and so E_FAIL.
    const std::vector<uint32_t> pixels = renderStage(r.right - r.left, r.bottom - r.top, look);
    if (pixels.empty()) {
        return E_FAIL;
    }
    blitStage(draw, r, pixels);
    return S_OK;
}

// There is room for one sink: a second call replaces the first, and a null sink ends the
// notifications. The aspects and flags are kept so that GetAdvise can hand them back.
HRESULT STDMETHODCALLTYPE PlayerControl::ViewObject::SetAdvise(DWORD aspects, DWORD flags,
                                                               IAdviseSink* sink) {
    owner_.viewSink_ = ComPtr<IAdviseSink>(sink);
    owner_.viewSinkAspects_ = aspects;
    owner_.viewSinkFlags_ = flags;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::ViewObject::GetAdvise(DWORD* aspects, DWORD* flags,
                                                               IAdviseSink** sink) {
    if (aspects) {
        *aspects = owner_.viewSinkAspects_;
    }
    if (flags) {
        *flags = owner_.viewSinkFlags_;
    }
    // The caller receives its own reference and must release it. With no sink registered the
    // result is null, still with S_OK.
    if (sink) {
        *sink = owner_.viewSink_.get();
        if (*sink) {
            (*sink)->AddRef();
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::ViewObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*,
                                                               LPSIZEL size) {
    if (aspect != DVASPECT_CONTENT || !size) {
        return E_INVALIDARG;
    }
    *size = owner_.extent_;
    return S_OK;
}

// ---- connection point ----

HRESULT STDMETHODCALLTYPE
PlayerControl::ConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point) {
        return E_POINTER;
    }
    *point = nullptr;
    // A caller may ask for the events interface or for plain IDispatch; both lead to the same
    // connection point and share one sink list. The result is already null here, so a refusal
    // leaves no stale pointer behind.
    if (riid != kPlayerEventsIid && riid != IID_IDispatch) {
        return CONNECT_E_NOCONNECTION;
    }
    *point = &owner_.connectionPoint_;
    (*point)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PlayerControl::ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) {
        return E_POINTER;
    }
    *iid = kPlayerEventsIid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
PlayerControl::ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) {
        return E_POINTER;
    }
    *container = &owner_.cpContainer_;
    (*container)->AddRef();
    return S_OK;
}

// Registers a sink under a new cookie, which the caller must keep for Unadvise. The cookie is
// zeroed first, so it stays 0 when the sink is refused.
HRESULT STDMETHODCALLTYPE PlayerControl::ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    ComPtr<IDispatch> dispatch;
    // The events interface is asked for first; a sink that knows only IDispatch is accepted as
    // well. Either way the pointer is stored as IDispatch.
    if (FAILED(sink->QueryInterface(kPlayerEventsIid, dispatch.putVoid())) || !dispatch) {
        if (FAILED(sink->QueryInterface(IID_IDispatch, dispatch.putVoid())) || !dispatch) {
            return CONNECT_E_CANNOTCONNECT;
        }
    }
    *cookie = owner_.nextCookie_++;
    owner_.sinks_[*cookie] = dispatch;
    owner_.log(JsonLine()
                   .field("ev", "op")
                   .field("op", "Advise")
                   .field("cookie", static_cast<int64_t>(*cookie))
                   .str());
    return S_OK;
}

// Erasing the map entry drops the stored pointer. A cookie that is unknown or already removed
// yields CONNECT_E_NOCONNECTION, and the attempt is logged in both cases.
HRESULT STDMETHODCALLTYPE PlayerControl::ConnectionPoint::Unadvise(DWORD cookie) {
    const bool found = owner_.sinks_.erase(cookie) > 0;
    owner_.log(JsonLine()
                   .field("ev", "op")
                   .field("op", "Unadvise")
                   .field("cookie", static_cast<int64_t>(cookie))
                   .field("ok", found)
                   .str());
    return found ? S_OK : CONNECT_E_NOCONNECTION;
}

} // namespace vz::player
