// A minimal OLE container for the player control tests: a client site that is also the in-place
// site (windowless on request), an event sink that answers FlashCall through SetReturnValue, and
// helpers to load vzplayer.dll from the build tree, write movies and read the transcript.
#pragma once

#include <windows.h>

#include "platform/com_ptr.h"
#include "tests/support/fake_swf.h"
#include "tests/support/message_pump.h"

#include <ocidl.h>
#include <olectl.h>
#include <servprov.h>
#include <urlmon.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vz::player::test {

// Passed to DllGetClassObject to select the control's class factory.
inline constexpr CLSID kPlayerClassId = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The event interface that EventSink answers to besides IUnknown and IDispatch. It differs from
// the class id in the first field alone, 6D against 6E.
inline constexpr IID kPlayerEventsIid = {
    0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The control DLL, loaded once per test process.
HMODULE playerModule();
// A new control from DllGetClassObject + IClassFactory::CreateInstance.
ComPtr<IOleObject> createControl();

// Serves URLs to the control as its bind host (IServiceProvider -> IBindHost) when `served`
// holds them; every URL asked for is recorded.
class Site final : public IOleClientSite,
                   public IOleInPlaceSiteWindowless,
                   public IServiceProvider,
                   public IBindHost {
public:
    // The object starts with one reference, held by its creator, and deletes itself in Release, so
    // create it with new. The window is borrowed and has to outlive its use by the control.
    Site(HWND window, bool windowless) : window_(window), windowless_(windowless) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;
    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // Out pointers are cleared even on failure, as COM requires, so the control cannot pick up a
    // stale container.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** c) override {
        *c = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleWindow / IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override {
        *hwnd = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // S_OK allows activation; S_FALSE would refuse it.
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
        ++activations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // There is no frame or document window to negotiate with. Position and clip are the same
    // rectangle, so nothing of the control is cut off; a test that wants another size changes rect
    // before activating.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                               LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
        *frame = nullptr;
        *doc = nullptr;
        *pos = rect;
        *clip = rect;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
        ++deactivations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }
    // IOleInPlaceSiteEx
    HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) override {
        // FALSE tells the control that it still has to redraw after activation.
        if (noRedraw) {
            *noRedraw = FALSE;
        }
        // Records how the control chose to activate. Deactivation does not reset it, so it
        // describes the latest call of this method.
        windowlessActivated = (flags & ACTIVATE_WINDOWLESS) != 0;
        // Shares its counter with OnInPlaceActivate, so a test can count activations without
        // knowing which interface the control used.
        ++activations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL) override {
        ++deactivations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestUIActivate() override { return S_OK; }
    // IOleInPlaceSiteWindowless
    HRESULT STDMETHODCALLTYPE CanWindowlessActivate() override { return S_OK; }
    // S_FALSE says that the control does not hold the capture. SetCapture succeeds but is not
    // remembered, so this answer stays the same afterwards; GetFocus and SetFocus behave alike.
    HRESULT STDMETHODCALLTYPE GetCapture() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetCapture(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFocus() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetFocus(BOOL) override { return S_OK; }
    // No device context is lent for drawing outside a paint; the control has to ask for a repaint
    // through InvalidateRect or InvalidateRgn.
    HRESULT STDMETHODCALLTYPE GetDC(LPCRECT, DWORD, HDC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
    // Counts the request and paints nothing; a test that wants pixels has to draw the control
    // itself.
    HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT, BOOL) override {
        ++invalidations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN, BOOL) override {
        ++invalidations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ScrollRect(INT, INT, LPCRECT, LPCRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT) override { return S_OK; }
    // S_OK with a zero result reports the message as handled, though DefWindowProc is not run for
    // it.
    HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT* r) override {
        *r = 0;
        return S_OK;
    }

    // IServiceProvider
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID riid, void** ppv) override;
    // IBindHost
    HRESULT STDMETHODCALLTYPE CreateMoniker(LPOLESTR name, IBindCtx*, IMoniker** moniker, DWORD) override;
    HRESULT STDMETHODCALLTYPE MonikerBindToStorage(IMoniker* moniker, IBindCtx*, IBindStatusCallback*,
                                                   REFIID riid, void** object) override;
    // Content is delivered as an IStream through MonikerBindToStorage; binding to an object is
    // refused.
    HRESULT STDMETHODCALLTYPE MonikerBindToObject(IMoniker*, IBindCtx*, IBindStatusCallback*, REFIID,
                                                  void**) override {
        return E_NOTIMPL;
    }

    // Lets a test check that the control gave back its references: 1 means that just the creator's
    // is left.
    ULONG refs() const { return refs_; }

    // Handed out by GetWindowContext as left, top, right, bottom, so the default is 200 wide and
    // 150 high.
    RECT rect{0, 0, 200, 150};
    // Read at each QueryInterface for IServiceProvider, so set it before the control looks for a
    // bind host.
    bool offerBindHost = false;
    // Keys must match the name given to CreateMoniker exactly, with no normalising. A URL that is
    // also in declined is declined.
    std::map<std::wstring, std::vector<uint8_t>> served;
    // URLs the bind host leaves to the control (INET_E_USE_DEFAULT_PROTOCOLHANDLER); any other
    // URL not served is "not found".
    std::set<std::wstring> declined;
    // In order of asking, repeats included, whether the URL was served, declined or not found.
    std::vector<std::wstring> requestedUrls;
    // URLs of monikers made but not yet bound. The keys are compared by address and not
    // dereferenced.
    std::map<IMoniker*, std::wstring> monikers;
    int activations = 0;
    int deactivations = 0;
    // Sum of InvalidateRect and InvalidateRgn calls; compare it before and after a step to see
    // whether the control asked for a repaint.
    int invalidations = 0;
    bool windowlessActivated = false;

private:
    // Starts at 1 for the creator, who must call Release once when done.
    std::atomic<ULONG> refs_{1};
    HWND window_;
    // Fixed at construction, so the set of interfaces offered for in-place activation does not
    // change while the control holds the site.
    bool windowless_;
};

// Receives the control's events; answers each FlashCall through SetReturnValue.
class EventSink final : public IDispatch {
public:
    EventSink() = default;
    ~EventSink() {
        // The flag belongs to the test and has to outlive the sink. It shows that the control let
        // go of its last reference, which refs() cannot tell once the object is gone.
        if (destroyed) {
            *destroyed = true;
        }
    }
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;
    // Zero means that no type information is offered; with GetIDsOfNames refused too, a caller has
    // to know the event DISPIDs.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

    ULONG refs() const { return refs_; }

    IDispatch* control = nullptr; // not owned: the test keeps the control alive
    // Gets the request text and returns the reply. It runs inside the control's event call; when
    // it or control is unset, the request is recorded and left unanswered.
    std::function<std::wstring(const std::wstring&)> answer;
    // Filled before answer runs, so the callback already finds its own request at the end.
    std::vector<std::wstring> requests;
    // The event's two string arguments in their natural order, first argument first.
    std::vector<std::pair<std::wstring, std::wstring>> fsCommands;
    bool* destroyed = nullptr; // set when the last reference goes

private:
    std::atomic<ULONG> refs_{1};
};

// Late-bound calls through IDispatch by name.
HRESULT invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args,
               Variant* result = nullptr);
// Returns the HRESULT of the name lookup if that fails, otherwise that of the put.
HRESULT put(IDispatch* d, const wchar_t* name, Variant value);
// A failed read gives an empty string, the same as an empty property; use invoke where the
// difference matters.
std::wstring getText(IDispatch* d, const wchar_t* name);
// Gives -12345 when the call fails, so a test expecting another value fails visibly instead of
// matching a zero.
long getLong(IDispatch* d, const wchar_t* name);

// The movies of these tests (tests/support/fake_swf.h).
using vz::test::makeMovie;
using vz::test::MovieRecipe;

// Files in a per-process temporary folder.
std::wstring tempPath(const std::wstring& name);
// Replaces an existing file; an empty vector leaves an empty file. False if the path cannot be
// opened.
bool writeFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
// Line ends are dropped, and a last line without one is still returned.
std::vector<std::string> readLines(const std::wstring& path);

// Runs window messages while a test waits (tests/support/message_pump.h).
using vz::test::pumpUntil;

// The window is a visible popup without border, so width and height are also its client size. Null
// on failure; the caller destroys it.
HWND createHostWindow(int width, int height);

} // namespace vz::player::test
