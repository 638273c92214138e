// The OLE site of one player control: activation in the documented order and its reverse,
// the site, frame and windowless-site interfaces the control calls, the bind host through which
// every resource it loads arrives, and the event sink for its calls to the container.
#include "playerhost/player_site.h"

#include "platform/flash_call_notification.h"
#include "platform/trace.h"
#include "platform/win_handles.h"
#include "playerhost/read_only_stream.h"
#include "playerhost/url_moniker.h"

#include <shlwapi.h>

#include <memory>
#include <vector>

namespace vz {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
const CLSID kPlayerClassId = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}
const IID kPlayerEventsId = {0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// IID_IBindHost, which is also the service id SID_SBindHost.
const IID kBindHostId = {0xfc4801a1, 0x2ba9, 0x11cf, {0xa2, 0x29, 0x00, 0xaa, 0x00, 0x3d, 0x73, 0x52}};
constexpr HRESULT kResourceNotFound = static_cast<HRESULT>(0x800C0005L); // INET_E_RESOURCE_NOT_FOUND
// INET_E_USE_DEFAULT_PROTOCOLHANDLER: the URL is not the host's to serve; the control loads it.
constexpr HRESULT kUseDefaultHandler = static_cast<HRESULT>(0x800C0011L);

// The one event the sink acts on; its argument is the request text for the form.
constexpr DISPID kFlashCallEvent = 0xC5;

// Shared by all sites, so two players never get the same movie URL; atomic, so each increment
// yields its own number.
std::atomic<unsigned> memoryMovieCounter{0};

} // namespace

PlayerSite::PlayerSite(ActiveXPlayerHost& host, bool transparent) : host_(&host), transparent_(transparent) {}

PlayerSite::~PlayerSite() = default;

// Needs window_ to exist at its intended size, because the client rectangle read here sets the
// control's extent and position. A false return leaves the finished steps in the members;
// deactivate() tests those members and can therefore undo a partial activation.
bool PlayerSite::activate(IClassFactory& factory) noexcept {
    RECT rc;
    ::GetClientRect(window_, &rc);
    HRESULT hr = factory.CreateInstance(nullptr, IID_IOleObject, object_.putVoid());
    if (FAILED(hr) || !object_) {
        VZ_TRACE_HRESULT(L"player host: CreateInstance", hr);
        return false;
    }
    DWORD misc = 0;
    object_->GetMiscStatus(DVASPECT_CONTENT, &misc);
    hr = object_->SetClientSite(static_cast<IOleClientSite*>(this));
    if (FAILED(hr)) {
        VZ_TRACE_HRESULT(L"player host: SetClientSite", hr);
        return false;
    }
    // A control without this interface goes on uninitialized by it; one that has it must succeed.
    if (auto init = object_.query<IPersistStreamInit>()) {
        hr = init->InitNew();
        if (FAILED(hr)) {
            VZ_TRACE_HRESULT(L"player host: InitNew", hr);
            return false;
        }
    }
    // Must precede the WMode setting below, which goes through this interface.
    dispatch_.reset(object_.query<IDispatch>());
    if (!dispatch_) {
        VZ_TRACE_HRESULT(L"player host: IDispatch", E_NOINTERFACE);
        return false;
    }
    // Set before in-place activation, because that is when the control settles whether it runs
    // windowless.
    if (transparent_) {
        hr = putProperty(L"WMode", Variant::fromString(L"transparent"));
        if (FAILED(hr)) {
            VZ_TRACE_HRESULT(L"player host: WMode transparent", hr);
            return false;
        }
    }
    // Extent in HIMETRIC (0.01 mm): 2540 per inch.
    {
        WindowDcGuard screen(nullptr);
        const int dpiX = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
        const int dpiY = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
        // A client rectangle starts at 0,0, so right and bottom are width and height. At 96 dots
        // per inch, 400 pixels become 400 * 2540 / 96 = 10583 units.
        SIZEL extent{::MulDiv(rc.right, 2540, dpiX ? dpiX : 96), ::MulDiv(rc.bottom, 2540, dpiY ? dpiY : 96)};
        object_->SetExtent(DVASPECT_CONTENT, &extent);
    }
    // Some objects may offer this interface only once active, so a null here is no failure and the
    // query is repeated after activation.
    inPlace_ = object_.query<IOleInPlaceObject>();
    if (inPlace_) {
        inPlace_->SetObjectRects(&rc, &rc);
    }
    // The control calls back into this site before DoVerb returns: it asks for the window and its
    // context and reports through OnInPlaceActivateEx() how it was activated.
    hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, window_,
                         &rc);
    if (FAILED(hr)) {
        VZ_TRACE_HRESULT(L"player host: DoVerb(INPLACEACTIVATE)", hr);
        return false;
    }
    // Set only after success, so that deactivate() calls InPlaceDeactivate() only on a control
    // that was activated.
    active_ = true;
    if (!inPlace_) {
        inPlace_ = object_.query<IOleInPlaceObject>();
    }
    windowless_ = object_.query<IOleInPlaceObjectWindowless>();
    view_ = object_.query<IViewObject>();
    // windowlessActive_ was filled in by OnInPlaceActivateEx() during DoVerb. The interfaces alone
    // do not prove that the control really chose windowless mode.
    if (transparent_ && (!windowlessActive_ || !windowless_ || !view_)) {
        VZ_TRACE_HRESULT(L"player host: windowless activation", E_NOINTERFACE);
        return false; // a transparent player has nothing to show without windowless drawing
    }
    // Events are optional: if the connection cannot be made, activation still succeeds, but calls
    // from the movie to its container do not arrive. A zero cookie marks that there is nothing to
    // unadvise.
    if (auto points = object_.query<IConnectionPointContainer>()) {
        if (SUCCEEDED(points->FindConnectionPoint(kPlayerEventsId, events_.put())) && events_) {
            hr = events_->Advise(static_cast<IDispatch*>(&sink_), &eventCookie_);
            if (FAILED(hr)) {
                VZ_TRACE_HRESULT(L"player host: Advise", hr);
                eventCookie_ = 0;
                events_.reset();
            }
        }
    }
    if (transparent_) {
        render();
    }
    return true;
}

// Undoes activate() in reverse and may be called after a partial activation or a second time,
// since each step checks or resets its own member.
void PlayerSite::deactivate() noexcept {
    // SetClientSite(nullptr) and the releases below can drop the control's references to this
    // site; without this one the object could be deleted in the middle of the method.
    ComPtr<PlayerSite> keep(this);
    // Events are cut off first, so that closing the control does not send further calls to the
    // form through the sink.
    if (events_ && eventCookie_) {
        events_->Unadvise(eventCookie_);
    }
    eventCookie_ = 0;
    events_.reset();
    if (inPlace_ && active_) {
        inPlace_->InPlaceDeactivate();
    }
    active_ = false;
    if (object_) {
        // The control is closed while it still has its client site, which it may call while
        // closing; only then is the site taken away.
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    view_.reset();
    windowless_.reset();
    inPlace_.reset();
    dispatch_.reset();
    object_.reset();
    // Another window may have taken the capture since, so it is released only if this window still
    // holds it.
    if (capture_ && window_ && ::GetCapture() == window_) {
        ::ReleaseCapture();
    }
    capture_ = false;
    windowlessActive_ = false;
}

// For a windowed player the answer comes from the control itself, so it is null until the in-place
// interface has been obtained and again after deactivate().
HWND PlayerSite::innerWindow() const noexcept {
    if (transparent_) {
        return window_;
    }
    HWND inner = nullptr;
    if (inPlace_ && SUCCEEDED(inPlace_->GetWindow(&inner))) {
        return inner;
    }
    return nullptr;
}

// The old movie is dropped first, so a failure leaves the player with no memory movie to serve
// rather than the previous one.
bool PlayerSite::setMemoryMovie(SharedBytes movie) noexcept {
    memoryMovie_.reset();
    memoryUrl_.clear();
    try {
        // The movie is held once; each request of the control reads a clone of this stream.
        memoryMovie_ = makeReadOnlyStream(std::move(movie));
        if (!memoryMovie_) {
            return false;
        }
        // A new name per movie, so a control that caches by URL sees a new movie.
        memoryUrl_ = L"vz-memory://movie/" + std::to_wstring(++memoryMovieCounter) + L".swf";
    } catch (...) {
        memoryMovie_.reset();
        return false;
    }
    // Stream and URL are stored before this call, because the control may request the URL while
    // the property is being set; resolve() then compares it with memoryUrl_.
    return SUCCEEDED(putProperty(L"Movie", Variant::fromString(memoryUrl_)));
}

// Passes a movie's call to the form and waits for it. The message is sent, not posted, so the
// notification on this stack and the request text it points to stay valid until the form has
// finished.
void PlayerSite::onFlashCall(const wchar_t* request) {
    if (!window_) {
        return;
    }
    ComPtr<PlayerSite> keep(this); // the form may destroy the player while answering
    HWND form = transparent_ ? ::GetWindow(window_, GW_OWNER) : ::GetParent(window_);
    if (!form) {
        return;
    }
    FlashCallNotification note{};
    note.header.hwndFrom = window_;
    // A child window has a control id to report; a pop-up has none, so 0 stands in.
    note.header.idFrom = transparent_ ? 0 : static_cast<UINT_PTR>(::GetDlgCtrlID(window_));
    note.header.code = kFlashCallNotifyCode;
    note.request = request ? request : L""; // a null BSTR is the empty text
    ::SendMessageW(form, WM_NOTIFY, note.header.idFrom, reinterpret_cast<LPARAM>(&note));
}

// --- resources ---------------------------------------------------------------------------

ResourceAnswer PlayerSite::resolve(const std::wstring& url) const {
    ResourceAnswer answer;
    // The memory movie is matched first and its URL never reaches the resource handler. If the URL
    // matches but the stream is gone, the answer stays empty and the request fails.
    if (!memoryUrl_.empty() && url == memoryUrl_) {
        if (memoryMovie_) {
            // A clone has its own read position over the same bytes, so overlapping requests do
            // not disturb each other.
            memoryMovie_->Clone(answer.stream.put());
        }
    } else if (resourceHandler_) {
        answer = resourceHandler_(url);
    }
    if (answer.stream) {
        // A clone begins at the position of the stream it came from, and a handler may return a
        // stream already read, so both are rewound for the control.
        LARGE_INTEGER start{};
        answer.stream->Seek(start, STREAM_SEEK_SET, nullptr);
    }
    return answer;
}

// The moniker only carries the URL; no data is fetched until the control hands it back to
// MonikerBindToStorage(). A null name becomes an empty URL. Exceptions are caught because they
// must not cross a COM call.
STDMETHODIMP PlayerSite::CreateMoniker(LPOLESTR name, IBindCtx*, IMoniker** out, DWORD) {
    if (!out) {
        return E_POINTER;
    }
    try {
        *out = createUrlMoniker(name ? std::wstring(name) : std::wstring());
    } catch (...) {
        *out = nullptr;
    }
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Answers at once with a complete stream, so the bind status callback is not used. The URL is read
// back from the moniker and resolved to one of three outcomes: a stream, a refusal, or leaving the
// load to the control.
STDMETHODIMP PlayerSite::MonikerBindToStorage(IMoniker* moniker, IBindCtx*, IBindStatusCallback*, REFIID iid,
                                              void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    const std::wstring url = monikerUrl(moniker);
    if (url.empty()) {
        return E_INVALIDARG;
    }
    ResourceAnswer answer;
    try {
        answer = resolve(url);
    } catch (...) {
        answer = ResourceAnswer(); // a handler that throws counts as a failed request
    }
    if (answer.stream) {
        // QueryInterface gives the control its own reference; the one in answer ends with this
        // method.
        return answer.stream->QueryInterface(iid, out);
    }
    // Reached only without a stream: leftToControl makes the control load the URL itself,
    // otherwise the resource counts as missing.
    return answer.leftToControl ? kUseDefaultHandler : kResourceNotFound;
}

// The control finds the bind host by asking for it as a service; answering here is what routes its
// loads to CreateMoniker() and MonikerBindToStorage().
STDMETHODIMP PlayerSite::QueryService(REFGUID service, REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    if (service == kBindHostId) {
        return QueryInterface(iid, out);
    }
    return E_NOINTERFACE;
}

// --- site ---------------------------------------------------------------------------------

STDMETHODIMP PlayerSite::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    // IUnknown always comes from the same base, because COM compares that pointer to tell objects
    // apart. The windowless site is offered only to transparent players; a windowed player is
    // refused it, so its control has to create a window of its own.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx) {
        *out = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (iid == IID_IOleInPlaceSiteWindowless && transparent_) {
        *out = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
        *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (iid == IID_IServiceProvider) {
        *out = static_cast<IServiceProvider*>(this);
    } else if (iid == kBindHostId) {
        *out = static_cast<IBindHost*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) PlayerSite::AddRef() {
    return ++refs_;
}

STDMETHODIMP_(ULONG) PlayerSite::Release() {
    // The count is kept in a local, since refs_ no longer exists after the delete.
    const ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

STDMETHODIMP PlayerSite::GetContainer(IOleContainer** out) {
    if (out) {
        *out = nullptr;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP PlayerSite::GetWindow(HWND* out) {
    if (!out) {
        return E_POINTER;
    }
    *out = window_;
    return window_ ? S_OK : E_FAIL;
}

STDMETHODIMP PlayerSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                          LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (!frame || !doc || !pos || !clip) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is a counted reference that the control releases. The null
    // document below tells it that frame and document window are the same.
    AddRef();
    *doc = nullptr;
    ::GetClientRect(window_, pos);
    *clip = *pos;
    if (info) {
        info->fMDIApp = FALSE;
        info->hwndFrame = window_;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
    }
    return S_OK;
}

// Grants whatever rectangle the control asks for, using it as both position and clip.
STDMETHODIMP PlayerSite::OnPosRectChange(LPCRECT rect) {
    if (inPlace_ && rect) {
        inPlace_->SetObjectRects(rect, rect);
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) {
    // activate() reads this after DoVerb to decide whether a transparent player can work.
    windowlessActive_ = (flags & ACTIVATE_WINDOWLESS) != 0;
    if (noRedraw) {
        *noRedraw = FALSE;
    }
    return S_OK;
}

// A windowless control has no window to capture the mouse with, so the player window does it on
// its behalf. capture_ records that the control asked for it.
STDMETHODIMP PlayerSite::SetCapture(BOOL capture) {
    if (!window_) {
        return E_FAIL;
    }
    if (capture) {
        ::SetCapture(window_);
        capture_ = true;
    } else {
        // Cleared before the release, because ReleaseCapture() sends WM_CAPTURECHANGED to the
        // window before it returns.
        capture_ = false;
        if (::GetCapture() == window_) {
            ::ReleaseCapture();
        }
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::SetFocus(BOOL focus) {
    // Recorded first, since SetFocus() below delivers its focus messages before returning. Giving
    // up the focus only clears the flag; the window keeps the system focus.
    focus_ = focus != FALSE;
    if (focus_ && window_) {
        ::SetFocus(window_);
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::InvalidateRect(LPCRECT rect, BOOL erase) {
    if (!window_) {
        return E_FAIL;
    }
    if (!transparent_) {
        ::InvalidateRect(window_, rect, erase);
        return S_OK;
    }
    // Coalesce: one redraw per burst of invalidations, drawn when the message loop runs, so the
    // picture follows the control's frame timer.
    if (!redrawPending_) {
        // The flag follows the result of the post: if the queue refuses the message, it stays
        // false and the next invalidation tries again. Ten invalidations before the message is
        // handled post it once.
        redrawPending_ = ::PostMessageW(window_, kRedrawMessage, 0, 0) != FALSE;
    }
    return S_OK;
}

// The region is widened to the whole client area, which redraws more than asked but never less.
STDMETHODIMP PlayerSite::InvalidateRgn(HRGN, BOOL erase) {
    return InvalidateRect(nullptr, erase);
}

// Gives a windowless control the default handling that a control with its own window would get
// from DefWindowProc.
STDMETHODIMP PlayerSite::OnDefWindowMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (!result) {
        return E_POINTER;
    }
    *result = window_ ? ::DefWindowProcW(window_, message, wp, lp) : 0;
    return S_OK;
}

// --- events -------------------------------------------------------------------------------

STDMETHODIMP PlayerSite::EventSink::QueryInterface(REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    // The event interface is a dispatch interface, so the IDispatch pointer serves for it too; a
    // connection point commonly asks for that id during Advise.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kPlayerEventsId) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP PlayerSite::EventSink::GetTypeInfoCount(UINT* count) {
    // Zero tells the caller that there is no type information to ask for.
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

STDMETHODIMP PlayerSite::EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                           EXCEPINFO*, UINT*) {
    if (id != kFlashCallEvent) {
        return S_OK; // FSCommand and every other event are not handled
    }
    // An event without arguments carries no request, so the form is not notified.
    if (!params || params->cArgs < 1 || !params->rgvarg) {
        return DISP_E_BADPARAMCOUNT;
    }
    // The first (only) argument is the last in the array; it may arrive by reference. A text is
    // handed on as the control's own string (it lives until this call returns); anything else is
    // converted first.
    VARIANT& argument = params->rgvarg[params->cArgs - 1];
    if (argument.vt == VT_BSTR) {
        owner_.onFlashCall(argument.bstrVal);
        return S_OK;
    }
    // The reference itself must not be null, but the string it leads to may be; onFlashCall()
    // turns that into empty text.
    if (argument.vt == (VT_BSTR | VT_BYREF) && argument.pbstrVal) {
        owner_.onFlashCall(*argument.pbstrVal);
        return S_OK;
    }
    // Owns the converted string until the form has answered. A number 5, for example, arrives at
    // the form as "5".
    Variant text;
    if (FAILED(::VariantChangeType(text.put(), &argument, 0, VT_BSTR))) {
        return DISP_E_TYPEMISMATCH;
    }
    owner_.onFlashCall(text.get()->bstrVal);
    return S_OK;
}

} // namespace vz
