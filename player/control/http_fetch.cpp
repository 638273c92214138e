#include "player/control/http_fetch.h"

#include <windows.h>

#include "platform/win_handles.h"

#include <winhttp.h>

#include <memory>
#include <type_traits>

namespace vz::player {

namespace {

// WinHTTP is loaded only when a movie is fetched from the network: nothing else of the control
// needs it, and its libraries would otherwise be loaded with every player. Once loaded it stays
// loaded until the process ends: its own threads (the name resolution a step's timeout waits for,
// the pool of idle connections) run on after the last handle is closed, and a thread that ran
// into an unloaded library would end the process.
struct WinHttp {
    HMODULE module = nullptr; // never freed, see above
    decltype(&::WinHttpCrackUrl) crackUrl = nullptr;
    decltype(&::WinHttpOpen) open = nullptr;
    decltype(&::WinHttpSetTimeouts) setTimeouts = nullptr;
    decltype(&::WinHttpConnect) connect = nullptr;
    decltype(&::WinHttpOpenRequest) openRequest = nullptr;
    decltype(&::WinHttpSendRequest) sendRequest = nullptr;
    decltype(&::WinHttpReceiveResponse) receiveResponse = nullptr;
    decltype(&::WinHttpQueryHeaders) queryHeaders = nullptr;
    decltype(&::WinHttpReadData) readData = nullptr;
    decltype(&::WinHttpCloseHandle) closeHandle = nullptr;

    bool load() {
        module = ::LoadLibraryW(L"winhttp.dll");
        if (!module) {
            return false;
        }
        const auto bind = [this](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                reinterpret_cast<void*>(::GetProcAddress(module, name)));
            return function != nullptr;
        };
        return bind(crackUrl, "WinHttpCrackUrl") && bind(open, "WinHttpOpen") &&
               bind(setTimeouts, "WinHttpSetTimeouts") && bind(connect, "WinHttpConnect") &&
               bind(openRequest, "WinHttpOpenRequest") && bind(sendRequest, "WinHttpSendRequest") &&
               bind(receiveResponse, "WinHttpReceiveResponse") && bind(queryHeaders, "WinHttpQueryHeaders") &&
               bind(readData, "WinHttpReadData") && bind(closeHandle, "WinHttpCloseHandle");
    }
};

// One WinHTTP handle, closed through the loaded library.
class InternetHandle {
public:
    InternetHandle(const WinHttp& api, HINTERNET handle) : api_(api), handle_(handle) {}
    ~InternetHandle() {
        if (handle_) {
            api_.closeHandle(handle_);
        }
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    const WinHttp& api_;
    HINTERNET handle_;
};

// A proxy cannot reach this machine's own loopback addresses.
bool isLoopbackHost(const std::wstring& host) {
    return host == L"localhost" || host.rfind(L"127.", 0) == 0 || host == L"[::1]" || host == L"::1";
}

// `what` failed, with the system's error code (read first, before anything can change it).
std::wstring systemError(const wchar_t* what) {
    const DWORD code = ::GetLastError();
    return std::wstring(what) + L" failed (error " + std::to_wstring(code) + L")";
}

} // namespace

std::optional<std::vector<uint8_t>> httpGet(const std::wstring& url, std::size_t maxBytes,
                                            std::wstring& error) {
    // Loaded by the first fetch, from whichever thread (a static's initialisation runs once).
    static WinHttp loaded;
    static const bool ready = loaded.load();
    const WinHttp& api = loaded;
    if (!ready) {
        error = L"loading winhttp.dll failed";
        return std::nullopt;
    }
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    if (!api.crackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) || !parts.lpszHostName ||
        parts.dwHostNameLength == 0) {
        error = L"not a valid http or https URL";
        return std::nullopt;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : L"";
    if (parts.lpszExtraInfo) {
        path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    }
    if (path.empty()) {
        path = L"/";
    }

    InternetHandle session(
        api, api.open(L"VzPlayer",
                      isLoopbackHost(host) ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        error = systemError(L"WinHttpOpen");
        return std::nullopt;
    }
    api.setTimeouts(session.get(), kHttpStepTimeoutMs, kHttpStepTimeoutMs, kHttpStepTimeoutMs,
                    kHttpStepTimeoutMs);
    InternetHandle connection(api, api.connect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) {
        error = systemError(L"WinHttpConnect");
        return std::nullopt;
    }
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    InternetHandle request(api, api.openRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) {
        error = systemError(L"WinHttpOpenRequest");
        return std::nullopt;
    }
    if (!api.sendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !api.receiveResponse(request.get(), nullptr)) {
        error = systemError(L"the request");
        return std::nullopt;
    }
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!api.queryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                          WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX)) {
        error = systemError(L"reading the answer's status");
        return std::nullopt;
    }
    if (status < 200 || status > 299) {
        error = L"the server answered HTTP status " + std::to_wstring(status);
        return std::nullopt;
    }
    std::vector<uint8_t> body;
    auto chunk = std::make_unique<uint8_t[]>(65536);
    for (;;) {
        DWORD got = 0;
        if (!api.readData(request.get(), chunk.get(), 65536, &got)) {
            error = systemError(L"reading the answer");
            return std::nullopt;
        }
        if (got == 0) {
            return body;
        }
        if (body.size() + got > maxBytes) {
            error = L"movie too large";
            return std::nullopt;
        }
        body.insert(body.end(), chunk.get(), chunk.get() + got);
    }
}

} // namespace vz::player
