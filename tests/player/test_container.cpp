/*
 * Implements the COM plumbing with which the tests host the player control. createControl loads
 * the DLL and gets an object from its class factory; the test then hands that object a Site and an
 * EventSink. When the control asks for a URL, Site turns it into a moniker and, at binding, into a
 * memory stream of prepared bytes. Events enter through EventSink::Invoke, which records them and
 * can call back into the control with the same late-bound invoke that the tests use. The remaining
 * helpers make the temporary files and the host window.
 */
#include "tests/player/test_container.h"

#include <filesystem>
#include <fstream>

namespace vz::player::test {

namespace {

using DllGetClassObjectFn = HRESULT(__stdcall*)(REFCLSID, REFIID, void**);

// "/build/vzplayer.dll" becomes "Z:\build\vzplayer.dll"; a path that does not begin with a slash
// is returned as it stands.
std::wstring dllPath() {
    // The build tree's path is a Unix path under Wine: reach it through drive Z:.
    std::string path = VZ_PLAYER_DLL_PATH;
    // Widens byte by byte, without decoding, so the build path has to be plain ASCII.
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide[0] == L'/') {
        for (wchar_t& c : wide) {
            if (c == L'/') {
                c = L'\\';
            }
        }
        wide = L"Z:" + wide;
    }
    return wide;
}

// Default handling posts no quit message when the window is destroyed, so a test can close its
// host and go on pumping.
LRESULT CALLBACK hostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

HMODULE playerModule() {
    // The static keeps the first outcome, a null handle included: a failed load is not tried
    // again. The module is not freed here, so code and vtables of live controls stay mapped.
    static HMODULE module = ::LoadLibraryW(dllPath().c_str());
    return module;
}

// Returns an empty pointer when the DLL, its entry point or the class factory cannot be had, so
// callers test the result before use.
ComPtr<IOleObject> createControl() {
    ComPtr<IOleObject> object;
    HMODULE module = playerModule();
    if (!module) {
        return object;
    }
    // The step through void* avoids the compiler's warning about casting between unrelated
    // function pointer types.
    auto get = reinterpret_cast<DllGetClassObjectFn>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (!get || FAILED(get(kPlayerClassId, IID_IClassFactory, factory.putVoid()))) {
        return object;
    }
    factory->CreateInstance(nullptr, IID_IOleObject, object.putVoid());
    return object;
}

// Each cast picks one base, because the bases have separate vtables. IUnknown has to give the same
// pointer every time, as COM compares objects by it. A windowed site refuses the Ex and Windowless
// interfaces, which leaves the control the plain in-place site.
HRESULT STDMETHODCALLTYPE Site::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
        *ppv = static_cast<IOleClientSite*>(this);
    } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
        *ppv = static_cast<IOleInPlaceSite*>(this);
    } else if (windowless_ && (riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless)) {
        *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    } else if (offerBindHost && riid == IID_IServiceProvider) {
        *ppv = static_cast<IServiceProvider*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE Site::Release() {
    // The count is kept in a local because no member may be read after delete this.
    const ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE Site::QueryService(REFGUID service, REFIID riid, void** ppv) {
    *ppv = nullptr;
    // IBindHost is reached through this service query and not through QueryInterface, which does
    // not list it.
    if (service == SID_SBindHost && riid == IID_IBindHost) {
        *ppv = static_cast<IBindHost*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE Site::CreateMoniker(LPOLESTR name, IBindCtx*, IMoniker** moniker, DWORD) {
    *moniker = nullptr;
    const std::wstring url = name ? name : L"";
    // Recorded before the moniker exists, so the request shows up even if creating or binding it
    // fails later.
    requestedUrls.push_back(url);
    if (FAILED(::CreateItemMoniker(L"!", url.c_str(), moniker))) {
        return E_FAIL;
    }
    // The item moniker serves as a token: its address leads MonikerBindToStorage back to the URL.
    // The map takes no reference; the caller owns the moniker.
    monikers[*moniker] = url;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Site::MonikerBindToStorage(IMoniker* moniker, IBindCtx*, IBindStatusCallback*,
                                                     REFIID riid, void** object) {
    *object = nullptr;
    // Each moniker binds once, since its entry is erased below; a second attempt gets
    // E_INVALIDARG. A wrong riid returns earlier and leaves the entry in place.
    auto name = monikers.find(moniker);
    if (riid != IID_IStream || name == monikers.end()) {
        return E_INVALIDARG;
    }
    // Copied first, because erase destroys the string that the iterator refers to.
    const std::wstring url = name->second;
    monikers.erase(name);
    if (declined.count(url)) {
        return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
    }
    auto it = served.find(url);
    if (it == served.end()) {
        return INET_E_RESOURCE_NOT_FOUND;
    }
    ComPtr<IStream> stream;
    // With a null handle and TRUE the stream allocates its own memory and frees it at the last
    // Release.
    if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) {
        return E_OUTOFMEMORY;
    }
    ULONG written = 0;
    stream->Write(it->second.data(), static_cast<ULONG>(it->second.size()), &written);
    LARGE_INTEGER zero{};
    // Writing leaves the position at the end; without the rewind the control would read zero
    // bytes.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    *object = stream.detach();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventSink::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == kPlayerEventsIid) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE EventSink::Release() {
    const ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT STDMETHODCALLTYPE EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                            EXCEPINFO*, UINT*) {
    // The text is taken with its BSTR length, so embedded nulls survive.
    if (id == 0xC5 && params && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR) {
        const std::wstring request(params->rgvarg[0].bstrVal, ::SysStringLen(params->rgvarg[0].bstrVal));
        requests.push_back(request);
        if (answer && control) {
            // Calls back into the control while it is still inside its own event call, so the
            // answer is in place before this Invoke returns.
            invoke(control, L"SetReturnValue", DISPATCH_METHOD, {Variant::fromString(answer(request))});
        }
        return S_OK;
    }
    // DISPPARAMS holds arguments last to first: rgvarg[1] is the first argument and becomes the
    // first half of the pair.
    if (id == 0x96 && params && params->cArgs == 2) {
        fsCommands.emplace_back(params->rgvarg[1].bstrVal, params->rgvarg[0].bstrVal);
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT invoke(IDispatch* d, const wchar_t* name, WORD flags, std::vector<Variant> args, Variant* result) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        return hr;
    }
    std::vector<VARIANT> argv;
    // IDispatch wants the arguments reversed: {a, b} is passed as {b, a}. These are plain struct
    // copies that share their strings with args, so argv frees nothing and args must outlive the
    // call.
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        argv.push_back(*it->get());
    }
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{argv.empty() ? nullptr : argv.data(), nullptr, static_cast<UINT>(argv.size()), 0};
    // A property put must name its value argument DISPID_PROPERTYPUT; other calls pass no named
    // arguments.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    Variant out;
    // Zeroed so that strings the control does not fill in stay null, which SysFreeString accepts.
    EXCEPINFO excep{};
    hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, out.put(), &excep, nullptr);
    ::SysFreeString(excep.bstrSource);
    ::SysFreeString(excep.bstrDescription);
    ::SysFreeString(excep.bstrHelpFile);
    // Handed over whatever hr says, so callers check the return value before they trust the
    // result.
    if (result) {
        *result = std::move(out);
    }
    return hr;
}

HRESULT put(IDispatch* d, const wchar_t* name, Variant value) {
    return invoke(d, name, DISPATCH_PROPERTYPUT, {std::move(value)});
}

std::wstring getText(IDispatch* d, const wchar_t* name) {
    Variant v;
    std::wstring text;
    if (SUCCEEDED(invoke(d, name, DISPATCH_PROPERTYGET, {}, &v))) {
        v.toString(text);
    }
    return text;
}

long getLong(IDispatch* d, const wchar_t* name) {
    Variant v;
    long n = -12345;
    // Both flags are passed, so the name may be a property or a method without arguments.
    if (SUCCEEDED(invoke(d, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &v))) {
        v.toLong(n);
    }
    return n;
}

std::wstring tempPath(const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // GetTempPathW ends its result with a backslash. For process 42, "a.swf" lands in
    // "vzplayer_test_42\a.swf" under it. From the second call on the folder already exists, and
    // CreateDirectoryW failing then is harmless.
    std::wstring dir = std::wstring(folder) + L"vzplayer_test_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    return dir + L"\\" + name;
}

bool writeFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::vector<std::string> readLines(const std::wstring& path) {
    // Binary mode does no newline translation: a line ended by CR LF keeps its CR. A file that
    // cannot be opened gives an empty list.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

HWND createHostWindow(int width, int height) {
    // A class name can be registered once per process, so later windows reuse the first
    // registration.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = hostProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VzPlayerTestHost";
        ::RegisterClassW(&wc);
        registered = true;
    }
    HWND hwnd =
        ::CreateWindowExW(0, L"VzPlayerTestHost", L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10,
                          width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    return hwnd;
}

} // namespace vz::player::test
