// The stand-in player control: one COM object made of per-interface helpers ("facets") that
// forward reference counting and QueryInterface to the owner, so interfaces whose methods share
// names (IOleObject::Unadvise and IConnectionPoint::Unadvise) keep separate implementations.
//
// Container protocol (the host's side, in order): GetMiscStatus -> SetClientSite ->
// IPersistStreamInit::InitNew -> properties -> SetObjectRects/SetExtent ->
// DoVerb(OLEIVERB_INPLACEACTIVATE) -> Advise on the event connection point; teardown in reverse:
// Unadvise -> InPlaceDeactivate -> Close -> SetClientSite(nullptr) -> Release.
#pragma once

// windows.h first: com_ptr.h includes oleauto.h, which needs it.
#include <windows.h>

#include "platform/com_ptr.h"
#include "platform/win_handles.h"
#include "player/control/event_deliveries.h"
#include "player/control/stage_renderer.h"
#include "player/control/transcript_file.h"
#include "player/control/wide_text.h"
#include "player/engine/engine_client.h"
#include "player/engine/engine_picture.h"
#include "player/script/json_line.h"
#include "player/script/player_script.h"
#include "player/script/text_buffers.h"
#include "swf/swf_reader.h"

#include <ocidl.h>
#include <olectl.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vz::player {

class PlayerControl;
class DispatchTable;

// IUnknown of every facet: forwards to the owner.
template <typename I> class Facet : public I {
public:
    explicit Facet(PlayerControl& owner) noexcept : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

protected:
    PlayerControl& owner_;
};

class PlayerControl final : public IDispatch, private ScriptHost, private EngineEvents {
public:
    PlayerControl();
    ~PlayerControl();
    PlayerControl(const PlayerControl&) = delete;
    PlayerControl& operator=(const PlayerControl&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: every operation late-bound by name (player_dispatch.cpp, dispatch_table.cpp)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excep, UINT* argErr) override;

    // The messages of the control's two window classes (player_ole.cpp): its own window inside
    // the container's, and the message-only window of its timers.
    LRESULT onInnerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT onTimerMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

private:
    // The rows of the late-bound members read and change the control's state.
    friend class DispatchTable;

    // ---- facets (player_ole.cpp, player_view.cpp, player_events.cpp) ----
    class OleObject final : public Facet<IOleObject> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
        HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
        HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
        HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent,
                                         LPCRECT pos) override;
        HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
        HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
        HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
        HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
        HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
        HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
        HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
        HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
    };

    class InPlaceObject final : public Facet<IOleInPlaceObjectWindowless> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override;
        HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
        HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT clip) override;
        HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;
        HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget**) override { return E_NOTIMPL; }
    };

    class InPlaceActiveObject final : public Facet<IOleInPlaceActiveObject> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE GetWindow(HWND* hwnd) override;
        HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override { return S_FALSE; }
        HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    };

    class OleControl final : public Facet<IOleControl> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
        HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }
    };

    class ViewObject final : public Facet<IViewObject2> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                       HDC targetDev, HDC draw, LPCRECTL bounds, LPCRECTL wbounds,
                                       BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR), ULONG_PTR contArg) override;
        HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                              LOGPALETTE**) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
        HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
        HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE*, LPSIZEL size) override;
    };

    class PersistStreamInit final : public Facet<IPersistStreamInit> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
        HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
        HRESULT STDMETHODCALLTYPE Load(LPSTREAM) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE Save(LPSTREAM, BOOL) override { return S_OK; }
        HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
        HRESULT STDMETHODCALLTYPE InitNew() override { return S_OK; }
    };

    class ConnectionPointContainer final : public Facet<IConnectionPointContainer> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
    };

    class ConnectionPoint final : public Facet<IConnectionPoint> {
    public:
        using Facet::Facet;
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
        HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
    };

    // ---- ScriptHost (player_movie.cpp) ----
    void externalCall(std::string_view request, std::string& answer) override;
    void log(const std::string& jsonLine) override;
    bool logging() const override { return transcript_.enabled(); }
    bool gotoFrame(int64_t frame) override;
    bool gotoLabel(const std::string& label) override;
    void setPlaying(bool playing) override;
    void fsCommand(const std::string& command, const std::string& args) override;
    uint64_t nowMs() override;

    // ---- activation (player_ole.cpp) ----
    HRESULT activate(LPCRECT pos);
    HRESULT deactivate();
    void setRects(const RECT& pos);
    void logInput(UINT msg, WPARAM wp, LPARAM lp);

    // ---- movie (player_movie.cpp) ----
    bool loadMovie(const std::wstring& url, std::wstring& error);
    bool loadLevel(long level, const std::wstring& url, std::wstring& error);
    void unloadMovie();
    void startMovie(); // posted after a load: enters frame 1 and starts the script
    void onFrameTimer();
    void onScriptTimer();
    void enterFrame(int frame);
    void scheduleScript();
    void restartFrameTimer();
    void applyFlashVars();
    void fireFlashCall(std::wstring_view request);
    void fireFsCommand(const std::wstring& command, const std::wstring& args);
    void invalidate();
    uint32_t backgroundRgb() const;
    std::wstring caption() const;
    bool loaded() const { return movie_.has_value() || engineLoaded_; }
    int totalFrames() const;

    // ---- engine mode (player_engine.cpp): the movie plays in the engine process ----
    static bool engineModeRequested();
    bool engineLoadMovie(const std::wstring& url, std::wstring& error);
    bool engineSetVariable(const std::wstring& name, const std::wstring& value, std::wstring& error);
    std::optional<std::wstring> engineGetVariable(const std::wstring& name, std::wstring& error);
    std::optional<std::wstring> engineCallFunction(const std::wstring& request, std::wstring& error);
    bool engineGotoFrame(int64_t frame);
    bool engineGotoLabel(const std::string& label);
    void enginePlay(bool playing);
    void engineSyncState();
    void engineClose();
    void engineStart(); // posted after a load: the movie's calls reach the container from now on
    void engineResize();
    std::string engineFlashCall(const std::string& xml) override;
    void engineFsCommand(const std::string& command, const std::string& args) override;
    Fetched engineFetch(const std::string& url) override;
    void engineLog(const std::string& text) override;
    void engineFailed(const std::string& error) override;
    // A request that needs only its reply's outcome; false (and the reason) when it failed.
    bool engineSimple(std::string_view op, std::wstring* error = nullptr);
    // Pictures and input (engine_view.cpp).
    bool engineTransparent() const;
    void engineSendView();    // before a load: the host's scale, align, background, transparency
    void engineStartFrames(); // after a load
    void engineFrame(const JsonObject& frame) override;
    // Paints the engine's latest picture at `bounds` (filling what it does not cover with the
    // background when `fillAround`); false when there is none to paint (the stand-in's stage is
    // drawn then).
    bool enginePaint(HDC dc, const RECT& bounds, bool fillAround);
    // Passes a mouse or key message on to the movie; `origin` is the player's top-left in the
    // coordinates of the message. False when the message is not the movie's.
    bool engineInput(HWND window, UINT msg, WPARAM wp, LPARAM lp, POINT origin);

    // ---- dispatch (player_dispatch.cpp; the members' rows in dispatch_table.cpp) ----
    HRESULT invokeOp(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep);
    void logOp(const wchar_t* name, const char* kind, const std::string& argsJson, bool ok,
               const std::string& resultJson);

    static constexpr UINT_PTR kFrameTimer = 1;
    // Posted to the timer window by the engine connection's reader thread.
    static constexpr UINT kEngineArrivalMessage = WM_APP + 1;
    static constexpr UINT_PTR kScriptTimer = 2;

    std::atomic<ULONG> refs_{1};
    const unsigned id_;

    OleObject oleObject_{*this};
    InPlaceObject inPlaceObject_{*this};
    InPlaceActiveObject inPlaceActiveObject_{*this};
    OleControl oleControl_{*this};
    ViewObject viewObject_{*this};
    PersistStreamInit persist_{*this};
    ConnectionPointContainer cpContainer_{*this};
    ConnectionPoint connectionPoint_{*this};

    TranscriptFile transcript_;

    // Container side
    ComPtr<IOleClientSite> site_;
    ComPtr<IOleInPlaceSite> inPlaceSite_;
    ComPtr<IOleInPlaceSiteWindowless> windowlessSite_;
    ComPtr<IAdviseSink> viewSink_;
    DWORD viewSinkAspects_ = 0;
    DWORD viewSinkFlags_ = 0;
    EventSinks sinks_;
    DWORD nextCookie_ = 1;
    EventDeliveries deliveries_;

    // Windows
    UniqueWindow timerWindow_;
    UniqueWindow innerWindow_;
    bool inPlaceActive_ = false;
    bool windowless_ = false;
    RECT pos_{0, 0, 0, 0};
    SIZEL extent_{0, 0}; // HIMETRIC

    // Properties
    std::wstring movieUrl_;
    std::wstring base_;
    std::wstring scale_ = L"ShowAll";
    std::wstring flashVars_;
    std::wstring wmode_ = L"window";
    bool menu_ = true;
    long backgroundColor_ = -1;
    long scaleMode_ = 0;
    long alignMode_ = 0;

    // Movie state
    std::optional<swf::Movie> movie_;
    std::map<long, std::wstring> levels_; // movies loaded into levels other than 0
    // Shared: a container may unload the movie from inside a scripted call; the runner on the
    // stack stays alive (halted) until that call returns.
    std::shared_ptr<ScriptRunner> runner_;
    int frame_ = 0; // current frame, 1-based; 0 when nothing is loaded
    bool playing_ = false;
    bool started_ = false;
    long readyState_ = 0;
    unsigned loadGeneration_ = 0;

    // Engine mode: chosen when the control is made; the connection is made at the first load.
    const bool engineMode_;
    std::shared_ptr<EngineClient> engine_;
    bool engineLoaded_ = false;
    struct EngineMovie {
        int frames = 1;
        int version = 0;
        double width = 0;
        double height = 0;
        double frameRate = 0;
        std::string background;
    } engineMovie_;
    EnginePicture enginePicture_;    // kept when the engine stops: the form shows its last picture
    std::string enginePictureError_; // the last picture fault logged
    bool enginePictureShown_ = false;
    int engineCharsSent_ = 0; // characters that went with their key down

    // The ExternalInterface calls in flight, innermost last: the first `pendingDepth_` entries; the
    // others are kept for their answers' buffers.
    struct PendingCall {
        std::wstring answer; // as SetReturnValue gave it; empty until then
        bool secure = false; // a secure variable's answer: kept out of the transcript
    };
    std::vector<PendingCall> pendingCalls_;
    size_t pendingDepth_ = 0;
    // The requests of the calls in flight, as the container receives them.
    TextBuffers<std::wstring> wideRequests_;
};

template <typename I> HRESULT STDMETHODCALLTYPE Facet<I>::QueryInterface(REFIID riid, void** ppv) {
    return owner_.QueryInterface(riid, ppv);
}
template <typename I> ULONG STDMETHODCALLTYPE Facet<I>::AddRef() {
    return owner_.AddRef();
}
template <typename I> ULONG STDMETHODCALLTYPE Facet<I>::Release() {
    return owner_.Release();
}

} // namespace vz::player
