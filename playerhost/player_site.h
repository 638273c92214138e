// The container side of one hosted player control: the OLE site the control talks to and the
// event sink for its calls (player_site.cpp), the player window's procedure and the layered
// drawing of a transparent player (player_window.cpp), and the late-bound access to the
// control's properties and methods (late_bound_dispatch.h).
#pragma once

#include "platform/com_ptr.h"
#include "playerhost/activex_player_host.h"
#include "playerhost/late_bound_dispatch.h"

#include <windows.h>

#include <ocidl.h>
#include <oleidl.h>
#include <urlmon.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace vz {

// The events dispinterface and the class of the player control.
extern const CLSID kPlayerClassId;
extern const IID kPlayerEventsId;

// Sent to a transparent player window by threads other than its own: wParam = layer alpha.
constexpr UINT kSetLayerAlphaMessage = WM_USER + 0x302;

class PlayerSite final : public IOleClientSite,
                         public IOleInPlaceSiteWindowless,
                         public IOleInPlaceFrame,
                         public IServiceProvider,
                         public IBindHost {
public:
    PlayerSite(ActiveXPlayerHost& host, bool transparent);

    static PlayerSite* fromWindow(HWND window) noexcept;
    // The player window class's messages (player_window.cpp).
    LRESULT onMessage(HWND window, UINT message, WPARAM wp, LPARAM lp);

    // Creates the control and activates it in place in `window`, in the documented order.
    bool activate(IClassFactory& factory) noexcept;
    // The reverse of activate(); safe to call twice.
    void deactivate() noexcept;

    HWND window() const noexcept { return window_; }
    HWND innerWindow() const noexcept;
    bool transparent() const noexcept { return transparent_; }

    HRESULT putProperty(const wchar_t* name, const Variant& value) noexcept {
        return dispatch_.putProperty(name, value);
    }
    HRESULT getProperty(const wchar_t* name, Variant& result) noexcept {
        return dispatch_.getProperty(name, result);
    }
    // Arguments in call order.
    HRESULT call(const wchar_t* name, Variant* args, unsigned count, Variant* result) noexcept {
        return dispatch_.call(name, args, count, result);
    }

    // Answers the control's requests for anything but the movie from memory (replaces any
    // earlier handler; none answers nothing).
    void setResourceHandler(PlayerResourceHandler handler) noexcept { resourceHandler_ = std::move(handler); }
    // Serves `movie` under a new private URL and points the control's Movie at it.
    bool setMemoryMovie(SharedBytes movie) noexcept;
    void setLayerAlpha(int alpha) noexcept;
    int layerAlpha() const noexcept { return layerAlpha_; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContainer(IOleContainer** out) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow (shared by the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* out) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT rect) override;

    // IOleInPlaceSiteEx
    STDMETHODIMP OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override;
    STDMETHODIMP OnInPlaceDeactivateEx(BOOL) override { return S_OK; }
    STDMETHODIMP RequestUIActivate() override { return S_OK; }

    // IOleInPlaceSiteWindowless
    STDMETHODIMP CanWindowlessActivate() override { return transparent_ ? S_OK : S_FALSE; }
    STDMETHODIMP GetCapture() override { return capture_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetCapture(BOOL capture) override;
    STDMETHODIMP GetFocus() override { return focus_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetFocus(BOOL focus) override;
    STDMETHODIMP GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseDC(HDC) override { return E_NOTIMPL; }
    STDMETHODIMP InvalidateRect(LPCRECT, BOOL) override;
    STDMETHODIMP InvalidateRgn(HRGN, BOOL) override;
    STDMETHODIMP ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
    STDMETHODIMP AdjustRect(LPRECT) override { return S_OK; }
    STDMETHODIMP OnDefWindowMessage(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;

    // IOleInPlaceUIWindow / IOleInPlaceFrame: no tool space, menus or accelerators.
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IServiceProvider: offers the bind host only.
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** out) override;

    // IBindHost: every resource the control loads comes through here.
    STDMETHODIMP CreateMoniker(LPOLESTR name, IBindCtx*, IMoniker** out, DWORD) override;
    STDMETHODIMP MonikerBindToStorage(IMoniker* moniker, IBindCtx*, IBindStatusCallback*, REFIID iid,
                                      void** out) override;
    STDMETHODIMP MonikerBindToObject(IMoniker*, IBindCtx*, IBindStatusCallback*, REFIID, void**) override {
        return E_NOTIMPL;
    }

private:
    // Receives the control's events; its reference count is the site's.
    class EventSink final : public IDispatch {
    public:
        explicit EventSink(PlayerSite& owner) : owner_(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override { return owner_.AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return owner_.Release(); }
        STDMETHODIMP GetTypeInfoCount(UINT* count) override;
        STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                            UINT*) override;

    private:
        PlayerSite& owner_;
    };

    // Posted to the player window to draw a transparent player once per burst of invalidations.
    static constexpr UINT kRedrawMessage = WM_USER + 0x301;

    ~PlayerSite();
    // The window is going: the control is torn down and the window's reference dropped.
    void onWindowGone() noexcept;
    // `request` is the control's text (null for the empty one), alive until this returns.
    void onFlashCall(const wchar_t* request);
    void render() noexcept;
    void updateRects() noexcept;
    ResourceAnswer resolve(const std::wstring& url) const;

    std::atomic<ULONG> refs_{1};
    ActiveXPlayerHost* host_;
    PlayerResourceHandler resourceHandler_;
    bool transparent_;
    HWND window_ = nullptr;
    EventSink sink_{*this};

    ComPtr<IOleObject> object_;
    LateBoundDispatch dispatch_;
    ComPtr<IOleInPlaceObject> inPlace_;
    ComPtr<IOleInPlaceObjectWindowless> windowless_;
    ComPtr<IViewObject> view_;
    ComPtr<IConnectionPoint> events_;
    DWORD eventCookie_ = 0;
    bool active_ = false;
    bool windowlessActive_ = false;
    bool capture_ = false;
    bool focus_ = false;
    bool redrawPending_ = false;
    std::atomic<int> layerAlpha_{255};
    // The movie given from memory: one copy, held by a stream over global memory. Each request
    // for it gets a clone (its own position, the same bytes), so no request copies it again.
    ComPtr<IStream> memoryMovie_;
    std::wstring memoryUrl_;

    friend class ActiveXPlayerHost;
};

} // namespace vz
