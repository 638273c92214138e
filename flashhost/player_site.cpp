/*
 * Joins a player window to the control shown in it. The window must exist before activate(), which
 * creates the control and activates it in place; deactivate() takes it down when the window is
 * destroyed. A windowed control has its own child window, while a transparent one gets its input
 * through handle() and is drawn by render() into a layered window. Late-bound access goes through
 * dispid() and invokeChecked(). URLs the control asks for pass through CreateMoniker and
 * MonikerBindToStorage to resolve(), and the movie's calls travel from the event sink to the form
 * as WM_NOTIFY.
 */
#include "flashhost/player_site.h"

#include "flashhost/url_moniker.h"
#include "platform/unique_resource.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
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

// The one event id that EventSink::Invoke acts on.
constexpr DISPID kFlashCallEvent = 0xC5;
// Posted by InvalidateRect to the player's own window, so that drawing happens later, from the
// message loop.
constexpr UINT kRedrawMessage = WM_USER + 0x301;

// Shared by all sites of the process, so that two players do not get the same memory URL.
std::atomic<unsigned> memoryMovieCounter{0};

// The text buffer holds 160 characters and wsprintfW is not told its size, so `what` must be a
// short literal.
void trace(const wchar_t* what, HRESULT hr) {
    wchar_t text[160];
    ::wsprintfW(text, L"flashhost: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    ::OutputDebugStringW(text);
}

// DeleteDC suits a DC made by CreateCompatibleDC. The screen DC comes from GetDC and needs
// ReleaseDC, so render() guards that one with a ScopeExit instead.
struct DcTraits {
    using pointer = HDC;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer dc) noexcept { ::DeleteDC(dc); }
};
struct BitmapTraits {
    using pointer = HBITMAP;
    static pointer invalid() noexcept { return nullptr; }
    static void close(pointer bitmap) noexcept { ::DeleteObject(bitmap); }
};

// Input that a windowless control can get only by forwarding, as it has no window to receive it.
// The focus, cursor, capture and mouse-leave messages lie outside the mouse and keyboard ranges
// and so are named one by one.
bool isInputMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_SETCURSOR ||
           message == WM_CONTEXTMENU || message == WM_SETFOCUS || message == WM_KILLFOCUS ||
           message == WM_CANCELMODE || message == WM_CAPTURECHANGED || message == WM_MOUSELEAVE;
}

} // namespace

extern const wchar_t kPlayerWindowClass[];

PlayerSite::PlayerSite(FlashHost& host, const void* context, bool transparent)
    : host_(&host), context_(context), transparent_(transparent) {}

PlayerSite::~PlayerSite() = default;

PlayerSite* PlayerSite::fromWindow(HWND window) noexcept {
    if (!window || !::IsWindow(window)) {
        return nullptr;
    }
    wchar_t name[64] = {};
    // The class is checked before the extra bytes are read: in another class's window they would
    // hold something else, and the cast would give a wild pointer.
    if (!::GetClassNameW(window, name, 64) || std::wcscmp(name, kPlayerWindowClass) != 0) {
        return nullptr;
    }
    // Null once WM_NCDESTROY has cleared the slot, so callers must test the result.
    return reinterpret_cast<PlayerSite*>(::GetWindowLongPtrW(window, 0));
}

LRESULT CALLBACK PlayerSite::windowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_NCCREATE) {
        // The creation parameter of the window must be the PlayerSite; it is stored in the
        // window's extra bytes for later messages and for fromWindow().
        auto* site = static_cast<PlayerSite*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        ::SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(site));
        site->window_ = window;
        site->AddRef(); // the window's reference, dropped at WM_NCDESTROY
    }
    auto* site = reinterpret_cast<PlayerSite*>(::GetWindowLongPtrW(window, 0));
    // Some messages come before WM_NCCREATE, WM_GETMINMAXINFO for one, when there is no site yet.
    if (!site) {
        return ::DefWindowProcW(window, message, wp, lp);
    }
    if (message == WM_NCDESTROY) {
        // Usually the second call, after the one at WM_DESTROY; it then finds the control's
        // pointers already null and has nothing left to close.
        site->deactivate();
        ::SetWindowLongPtrW(window, 0, 0);
        site->window_ = nullptr;
        if (site->host_) {
            site->host_->forget(site);
            site->host_ = nullptr;
        }
        // This may delete the site, so none of its fields may be used afterwards; the last call
        // works with the window handle from the parameter.
        site->Release();
        return ::DefWindowProcW(window, message, wp, lp);
    }
    return site->handle(message, wp, lp);
}

LRESULT PlayerSite::handle(UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_DESTROY:
        // Tear the control down while its window (a child of ours) still exists.
        deactivate();
        return 0;
    case WM_SIZE:
        updateRects();
        // The layered picture keeps the size it was drawn with, so a new window size needs a new
        // picture.
        if (transparent_) {
            render();
        }
        return 0;
    case WM_ERASEBKGND:
        return 1; // the control (or the layered picture) covers the whole window
    case WM_PAINT: {
        // BeginPaint and EndPaint mark the window as painted; without them Windows would keep
        // sending WM_PAINT.
        PAINTSTRUCT ps;
        ::BeginPaint(window_, &ps);
        ::EndPaint(window_, &ps);
        if (transparent_) {
            render();
        }
        return 0;
    }
    case kRedrawMessage:
        // Cleared before drawing, so that an invalidation made by the control while it draws can
        // post another redraw.
        redrawPending_ = false;
        render();
        return 0;
    case kSetLayerAlphaMessage:
        // Run as a message, the change and the redraw happen on the window's own thread, whichever
        // thread sent it. The 1 tells the sender that it was handled.
        setLayerAlpha(static_cast<int>(wp));
        return 1;
    default:
        break;
    }
    if (!transparent_ && message == WM_SETFOCUS) {
        if (HWND inner = innerWindow()) {
            ::SetFocus(inner); // keys belong to the control's own window
            return 0;
        }
    }
    if (transparent_ && windowlessActive_ && windowless_ && isInputMessage(message)) {
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS) {
            focus_ = message == WM_SETFOCUS;
        }
        ComPtr<PlayerSite> keep(this); // the control may destroy the player while handling input
        LRESULT result = 0;
        // A result other than S_OK means the control did not take the message, which then goes on
        // to the default handling.
        if (windowless_->OnWindowMessage(message, wp, lp, &result) == S_OK) {
            return result;
        }
    }
    return ::DefWindowProcW(window_, message, wp, lp);
}

// The client site is set before InitNew, and mode and size before the activating verb. On failure
// the objects obtained so far stay in the fields, where deactivate() releases them.
bool PlayerSite::activate(IClassFactory& factory) noexcept {
    RECT rc;
    ::GetClientRect(window_, &rc);
    HRESULT hr = factory.CreateInstance(nullptr, IID_IOleObject, object_.putVoid());
    if (FAILED(hr) || !object_) {
        trace(L"CreateInstance", hr);
        return false;
    }
    DWORD misc = 0;
    object_->GetMiscStatus(DVASPECT_CONTENT, &misc);
    hr = object_->SetClientSite(static_cast<IOleClientSite*>(this));
    if (FAILED(hr)) {
        trace(L"SetClientSite", hr);
        return false;
    }
    if (auto init = object_.query<IPersistStreamInit>()) {
        hr = init->InitNew();
        if (FAILED(hr)) {
            trace(L"InitNew", hr);
            return false;
        }
    }
    dispatch_ = object_.query<IDispatch>();
    if (!dispatch_) {
        trace(L"IDispatch", E_NOINTERFACE);
        return false;
    }
    // The mode is put before DoVerb, because the control reports during that call, through
    // OnInPlaceActivateEx, whether it runs windowless.
    if (transparent_) {
        hr = putProperty(L"WMode", Variant::fromString(L"transparent"));
        if (FAILED(hr)) {
            trace(L"WMode transparent", hr);
            return false;
        }
    }
    // Extent in HIMETRIC (0.01 mm): 2540 per inch.
    {
        HDC screen = ::GetDC(nullptr);
        const int dpiX = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
        const int dpiY = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) {
            ::ReleaseDC(nullptr, screen);
        }
        // At 96 dots per inch a client area 400 pixels wide gives 400 * 2540 / 96 = 10583 units.
        // The value 96 also stands in when the screen's resolution cannot be read, which avoids a
        // division by zero.
        SIZEL extent{::MulDiv(rc.right, 2540, dpiX ? dpiX : 96), ::MulDiv(rc.bottom, 2540, dpiY ? dpiY : 96)};
        object_->SetExtent(DVASPECT_CONTENT, &extent);
    }
    inPlace_ = object_.query<IOleInPlaceObject>();
    if (inPlace_) {
        inPlace_->SetObjectRects(&rc, &rc);
    }
    hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, window_,
                         &rc);
    if (FAILED(hr)) {
        trace(L"DoVerb(INPLACEACTIVATE)", hr);
        return false;
    }
    active_ = true;
    // Asked a second time for a control that offers the interface only once it is active.
    if (!inPlace_) {
        inPlace_ = object_.query<IOleInPlaceObject>();
    }
    windowless_ = object_.query<IOleInPlaceObjectWindowless>();
    view_ = object_.query<IViewObject>();
    if (transparent_ && (!windowlessActive_ || !windowless_ || !view_)) {
        trace(L"windowless activation", E_NOINTERFACE);
        return false; // a transparent player has nothing to show without windowless drawing
    }
    // Events are optional: without a connection point, or when Advise fails, the player still
    // runs, but the movie's calls do not reach the form. The cookie and pointer are then cleared
    // so that deactivate() does not undo a connection that was never made.
    if (auto points = object_.query<IConnectionPointContainer>()) {
        if (SUCCEEDED(points->FindConnectionPoint(kPlayerEventsId, events_.put())) && events_) {
            hr = events_->Advise(static_cast<IDispatch*>(&sink_), &eventCookie_);
            if (FAILED(hr)) {
                trace(L"Advise", hr);
                eventCookie_ = 0;
                events_.reset();
            }
        }
    }
    if (transparent_) {
        // A window drawn with UpdateLayeredWindow shows nothing until the first such call, so the
        // first picture is made here.
        render();
    }
    return true;
}

// Events are cut first, so that the control cannot call the form during its own shutdown. In-place
// deactivation follows, then Close, and only then is the client site taken away. `keep` holds the
// site alive while the control gives back its references. A repeated call is allowed, since each
// step tests the pointers and flags that the first call cleared.
void PlayerSite::deactivate() noexcept {
    ComPtr<PlayerSite> keep(this);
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
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
    }
    view_.reset();
    windowless_.reset();
    inPlace_.reset();
    dispatch_.reset();
    object_.reset();
    // Capture is given up only if this window still holds it; another window may have taken it
    // since.
    if (capture_ && window_ && ::GetCapture() == window_) {
        ::ReleaseCapture();
    }
    capture_ = false;
    windowlessActive_ = false;
}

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

void PlayerSite::updateRects() noexcept {
    // Before activate() has obtained the in-place object there is nothing to resize, as with the
    // WM_SIZE sent while the window is being created.
    if (!window_ || !inPlace_) {
        return;
    }
    RECT rc;
    ::GetClientRect(window_, &rc);
    inPlace_->SetObjectRects(&rc, &rc);
}

// Draws the control into a new 32-bit bitmap and makes that the window's picture, with an alpha
// value for each pixel. Windowed players, and transparent ones without an active view, return at
// once, so callers need not check.
void PlayerSite::render() noexcept {
    if (!transparent_ || !view_ || !window_) {
        return;
    }
    RECT rc;
    ::GetClientRect(window_, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    HDC screen = ::GetDC(nullptr);
    if (!screen) {
        return;
    }
    ScopeExit releaseScreen([screen] { ::ReleaseDC(nullptr, screen); });
    UniqueResource<DcTraits> memory(::CreateCompatibleDC(screen));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueResource<BitmapTraits> dib(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !dib || !bits) {
        return;
    }
    // Each pixel starts as fully transparent, so whatever the control leaves undrawn shows what
    // lies behind the window. At 32 bits per pixel the rows have no padding, which makes width *
    // height * 4 the exact size.
    std::memset(bits, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    HGDIOBJ previous = ::SelectObject(memory.get(), dib.get());
    // Declared after the DC and the bitmap, so it runs before they are destroyed: a bitmap cannot
    // be deleted while it is selected into a DC.
    ScopeExit restore([&] { ::SelectObject(memory.get(), previous); });
    RECTL bounds{0, 0, width, height};
    ComPtr<IViewObject> view = view_; // Draw may re-enter and deactivate
    const HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory.get(), &bounds,
                                  nullptr, nullptr, 0);
    if (FAILED(hr)) {
        trace(L"IViewObject::Draw", hr);
        return;
    }
    ::GdiFlush();
    RECT wr;
    ::GetWindowRect(window_, &wr);
    // The window's present screen position is passed back, so that the update replaces the picture
    // without moving the window.
    POINT destination{wr.left, wr.top};
    SIZE size{width, height};
    POINT source{0, 0};
    // Two alphas are multiplied: that of each pixel and layerAlpha_ for the whole picture. With
    // layerAlpha_ at 128, an opaque pixel shows at about half strength.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(layerAlpha_.load()), AC_SRC_ALPHA};
    if (!::UpdateLayeredWindow(window_, screen, &destination, &size, memory.get(), &source, 0, &blend,
                               ULW_ALPHA)) {
        trace(L"UpdateLayeredWindow", HRESULT_FROM_WIN32(::GetLastError()));
    }
}

void PlayerSite::setLayerAlpha(int alpha) noexcept {
    // For example, 300 is stored as 255 and -5 as 0. For a windowed player only the number
    // changes, as render() does nothing there.
    layerAlpha_ = std::clamp(alpha, 0, 255);
    render();
}

// Copies the bytes, gives them a private URL and sets that URL as the control's Movie property.
// Both fields must be filled before the property is put, because the control may ask for the URL
// during that call, and resolve() compares against memoryUrl_.
bool PlayerSite::setMemoryMovie(const void* bytes, std::size_t size) noexcept {
    try {
        const auto* first = static_cast<const unsigned char*>(bytes);
        memoryMovie_.assign(first, first + size);
        // A new name per movie, so a control that caches by URL sees a new movie.
        memoryUrl_ = L"vz-memory://movie/" + std::to_wstring(++memoryMovieCounter) + L".swf";
    } catch (...) {
        // With the URL empty, resolve() no longer considers the memory movie.
        memoryMovie_.clear();
        memoryUrl_.clear();
        return false;
    }
    return SUCCEEDED(putProperty(L"Movie", Variant::fromString(memoryUrl_)));
}

void PlayerSite::onFlashCall(const std::wstring& request) {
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
    // A pop-up has no control id, so a transparent player reports 0.
    note.header.idFrom = transparent_ ? 0 : static_cast<UINT_PTR>(::GetDlgCtrlID(window_));
    note.header.code = kFlashCallNotifyCode;
    // The form receives a pointer into `request`, good only while SendMessageW runs; a form that
    // needs the text later must copy it.
    note.request = request.c_str();
    ::SendMessageW(form, WM_NOTIFY, note.header.idFrom, reinterpret_cast<LPARAM>(&note));
}

// --- late-bound access -------------------------------------------------------------------

HRESULT PlayerSite::dispid(const wchar_t* name, DISPID& id) noexcept {
    // There is no control yet, or deactivate() has already released it.
    if (!dispatch_) {
        return E_UNEXPECTED;
    }
    try {
        auto found = dispids_.find(name);
        if (found != dispids_.end()) {
            id = found->second;
            return S_OK;
        }
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        // Only names that were found are remembered; an unknown name is asked for again at the
        // next use.
        if (SUCCEEDED(hr)) {
            dispids_.emplace(name, id);
        }
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

namespace {

// The caller of Invoke owns the strings in EXCEPINFO, so they are freed here whatever the result;
// SysFreeString accepts the null pointers left when there was no exception. The details are
// dropped and only the HRESULT goes back.
HRESULT invokeChecked(IDispatch& dispatch, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
    EXCEPINFO exception{};
    UINT badArgument = 0;
    const HRESULT hr =
        dispatch.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &badArgument);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    return hr;
}

} // namespace

HRESULT PlayerSite::putProperty(const wchar_t* name, const Variant& value) noexcept {
    DISPID id = 0;
    HRESULT hr = dispid(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    // A reference of its own keeps the control's dispatch interface alive if the call leads to
    // deactivate(), which resets dispatch_. getProperty() and call() do the same.
    ComPtr<IDispatch> dispatch = dispatch_;
    Variant argument = value;
    // Automation requires the new value of a property to be passed as an argument named
    // DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{argument.get(), &named, 1, 1};
    return invokeChecked(*dispatch, id, DISPATCH_PROPERTYPUT, params, nullptr);
}

HRESULT PlayerSite::getProperty(const wchar_t* name, Variant& result) noexcept {
    DISPID id = 0;
    HRESULT hr = dispid(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IDispatch> dispatch = dispatch_;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    return invokeChecked(*dispatch, id, DISPATCH_PROPERTYGET, params, result.put());
}

HRESULT PlayerSite::call(const wchar_t* name, Variant* args, unsigned count, Variant* result) noexcept {
    DISPID id = 0;
    HRESULT hr = dispid(name, id);
    if (FAILED(hr)) {
        return hr;
    }
    ComPtr<IDispatch> dispatch = dispatch_;
    // IDispatch takes the arguments last first. The copies are shallow: the Variants own them.
    VARIANT reversed[4];
    // The array on the stack sets the limit: a call with five arguments is refused before anything
    // is copied.
    if (count > 4) {
        return E_INVALIDARG;
    }
    for (unsigned i = 0; i < count; ++i) {
        // With count 3 the array receives args[2], args[1], args[0].
        reversed[i] = *args[count - 1 - i].get();
    }
    DISPPARAMS params{count ? reversed : nullptr, nullptr, count, 0};
    return invokeChecked(*dispatch, id, DISPATCH_METHOD, params, result ? result->put() : nullptr);
}

// --- resources ---------------------------------------------------------------------------

ComPtr<IStream> PlayerSite::resolve(const std::wstring& url) const {
    ComPtr<IStream> stream;
    if (!memoryUrl_.empty() && url == memoryUrl_) {
        // SHCreateMemStream copies the bytes, so a stream the control still holds is not affected
        // when a later movie replaces memoryMovie_.
        stream.attach(::SHCreateMemStream(memoryMovie_.data(), static_cast<UINT>(memoryMovie_.size())));
    } else if (host_) {
        stream = host_->requestResource(context_, url);
    }
    if (stream) {
        // A stream may arrive positioned at its end, for instance just after being written, and
        // would then read as empty.
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
    }
    return stream;
}

// First half of a URL request: the moniker only carries the name, which MonikerBindToStorage takes
// out again with monikerUrl().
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
    ComPtr<IStream> stream;
    try {
        stream = resolve(url);
    } catch (...) {
        // Exceptions must not cross the COM boundary into the control.
        stream.reset(); // a handler that throws counts as a failed request
    }
    if (!stream) {
        return kResourceNotFound;
    }
    // The caller gets its own reference in whichever interface it asked for; the local one is
    // dropped on return.
    return stream->QueryInterface(iid, out);
}

STDMETHODIMP PlayerSite::QueryService(REFGUID service, REFIID iid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    // Through this service the control finds the bind host, and so sends its URL requests to this
    // site.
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
    // IUnknown must always give the same pointer, as COM compares objects by it, so it always goes
    // through IOleClientSite. The windowless site is offered to transparent players only; a
    // windowed one is refused it and is thus kept from activating without a window.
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
    // The count is kept in a local, because refs_ no longer exists after the delete.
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
    // This is the reference for the frame pointer, which the control releases. There is no
    // separate document window, so that pointer is null.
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

STDMETHODIMP PlayerSite::OnPosRectChange(LPCRECT rect) {
    if (inPlace_ && rect) {
        inPlace_->SetObjectRects(rect, rect);
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) {
    // Called by the control while activate() is inside DoVerb; activate() reads the flag
    // afterwards to decide whether a transparent player can work.
    windowlessActive_ = (flags & ACTIVATE_WINDOWLESS) != 0;
    if (noRedraw) {
        *noRedraw = FALSE;
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::SetCapture(BOOL capture) {
    if (!window_) {
        return E_FAIL;
    }
    if (capture) {
        ::SetCapture(window_);
        capture_ = true;
    } else {
        capture_ = false;
        // A window elsewhere may have taken the capture in the meantime, and it must not lose it
        // here.
        if (::GetCapture() == window_) {
            ::ReleaseCapture();
        }
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::SetFocus(BOOL focus) {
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
        // If posting fails the flag stays false, so the next invalidation tries again instead of
        // waiting for a message that will not come.
        redrawPending_ = ::PostMessageW(window_, kRedrawMessage, 0, 0) != FALSE;
    }
    return S_OK;
}

STDMETHODIMP PlayerSite::InvalidateRgn(HRGN, BOOL erase) {
    // The region is ignored and the whole window redrawn, which covers it.
    return InvalidateRect(nullptr, erase);
}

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
    // The events interface is answered with plain IDispatch, since events arrive through Invoke.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kPlayerEventsId) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP PlayerSite::EventSink::GetTypeInfoCount(UINT* count) {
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
    if (!params || params->cArgs < 1 || !params->rgvarg) {
        return DISP_E_BADPARAMCOUNT;
    }
    // The first (only) argument is the last in the array; it may arrive by reference.
    VARIANT text;
    ::VariantInit(&text);
    // The conversion makes a separate string, following a reference if there is one, and that
    // string must be cleared on the normal path and on an exception alike.
    if (FAILED(::VariantChangeType(&text, &params->rgvarg[params->cArgs - 1], 0, VT_BSTR))) {
        return DISP_E_TYPEMISMATCH;
    }
    try {
        // A null BSTR stands for an empty string. Taking the length from SysStringLen keeps any
        // zero characters inside the text.
        std::wstring request = text.bstrVal ? std::wstring(text.bstrVal, ::SysStringLen(text.bstrVal)) : L"";
        ::VariantClear(&text);
        // The form is notified before Invoke returns, so its answer is set while the movie is
        // still waiting for the call.
        owner_.onFlashCall(request);
    } catch (...) {
        ::VariantClear(&text);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace vz
