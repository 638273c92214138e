/*
 * Gets a movie's bytes from its URL and hands bytes to the SWF reader under the control's own
 * options. The container is asked first through its bind host, and only when it leaves the URL to
 * the control does the scheme choose between an HTTP GET and a local file. A failed fetch leaves
 * the bytes empty and the reason in the error text, with the source naming the route tried. The
 * stream, network and file routes are all held to kMaxMovieBytes.
 */
#include "player/control/movie_loader.h"

// windows.h first: com_ptr.h includes oleauto.h, which needs it.
#include <windows.h>

#include "platform/com_ptr.h"
#include "platform/win_handles.h"
#include "player/control/http_fetch.h"

#include <servprov.h>
#include <urlmon.h>

#include <cstdio>
#include <cstring>
#include <cwctype>

namespace vz::player {

namespace {

bool startsWith(const std::wstring& s, const wchar_t* prefix) {
    return s.rfind(prefix, 0) == 0;
}

std::wstring stripFileScheme(std::wstring url) {
    if (startsWith(url, L"file:///")) {
        url = url.substr(8);
    } else if (startsWith(url, L"file://")) {
        url = url.substr(7);
    } else {
        return url;
    }
    for (wchar_t& c : url) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return url;
}

// The scheme of a URL ("http" of "http://a/b"), or empty for a plain path. One letter before the
// colon is a drive ("C:\movie.swf"), not a scheme.
std::wstring schemeOf(const std::wstring& url) {
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2 || !std::iswalpha(url[0])) {
        return {};
    }
    std::wstring scheme;
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = url[i];
        // A character no scheme may hold means the colon belongs to something else, so the text
        // counts as a plain path.
        if (!std::iswalnum(c) && c != L'+' && c != L'-' && c != L'.') {
            return {};
        }
        scheme += static_cast<wchar_t>(std::towlower(c));
    }
    return scheme;
}

// True for a drive letter or a leading slash of either kind; such a path is never joined to a
// base.
bool isAbsolutePath(const std::wstring& p) {
    return (p.size() >= 2 && p[1] == L':') || startsWith(p, L"\\") || startsWith(p, L"/");
}

std::optional<std::vector<uint8_t>> readStream(IStream* stream, std::wstring& error) {
    std::vector<uint8_t> bytes;
    // A stream that knows its size is read into one buffer of that size (no regrowth).
    STATSTG stat{};
    // The stated size only reserves memory. If Stat fails or reports too much, reading goes on,
    // and the loop below enforces the limit on the bytes that really arrive.
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart <= kMaxMovieBytes) {
        bytes.reserve(static_cast<std::size_t>(stat.cbSize.QuadPart));
    }
    uint8_t chunk[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        if (FAILED(hr)) {
            error = L"stream read failed";
            return std::nullopt;
        }
        if (bytes.size() + got > kMaxMovieBytes) {
            error = L"movie too large";
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Tested after the insert, since a read that returns S_FALSE may still have delivered the
        // last bytes.
        if (got == 0 || hr == S_FALSE) {
            break;
        }
    }
    return bytes;
}

// What the container answered for a URL.
enum class BindAnswer {
    Served,  // the bytes came from the container
    NotMine, // no bind host, or the container leaves the URL to the control
    Failed,  // the container could not serve it: the load fails
};

BindAnswer fetchThroughBindHost(IOleClientSite* site, const std::wstring& url,
                                std::optional<std::vector<uint8_t>>& bytes, std::wstring& error) {
    if (!site) {
        return BindAnswer::NotMine;
    }
    ComPtr<IServiceProvider> provider;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, provider.putVoid())) || !provider) {
        return BindAnswer::NotMine;
    }
    ComPtr<IBindHost> bindHost;
    if (FAILED(provider->QueryService(SID_SBindHost, IID_IBindHost, bindHost.putVoid())) || !bindHost) {
        return BindAnswer::NotMine;
    }
    ComPtr<IMoniker> moniker;
    Bstr urlText(url);
    // From here on a refusal is final: the container has a bind host, so its error is reported
    // instead of trying another route.
    if (FAILED(bindHost->CreateMoniker(urlText.get(), nullptr, moniker.put(), 0)) || !moniker) {
        error = L"the container refused the URL";
        return BindAnswer::Failed;
    }
    ComPtr<IStream> stream;
    const HRESULT bound =
        bindHost->MonikerBindToStorage(moniker.get(), nullptr, nullptr, IID_IStream, stream.putVoid());
    // This code is itself a failure HRESULT, so it must be tested before FAILED(bound), or the
    // control would never get to load the URL itself.
    if (bound == INET_E_USE_DEFAULT_PROTOCOLHANDLER) {
        return BindAnswer::NotMine;
    }
    if (FAILED(bound) || !stream) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(bound));
        error =
            L"the container could not serve the URL (" + std::wstring(code, code + std::strlen(code)) + L")";
        return BindAnswer::Failed;
    }
    bytes = readStream(stream.get(), error);
    return bytes ? BindAnswer::Served : BindAnswer::Failed;
}

std::optional<std::vector<uint8_t>> readFile(const std::wstring& path, std::wstring& error) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = L"cannot open file";
        return std::nullopt;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<uint64_t>(size.QuadPart) > kMaxMovieBytes) {
        error = L"file too large";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    // Reads at most 1 MiB a turn, so a file of 2.5 MiB takes at least three. A file that ends
    // before its measured size is an error, while an empty file skips the loop and succeeds with
    // no bytes.
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!::ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0) {
            error = L"short read";
            return std::nullopt;
        }
        done += got;
    }
    return bytes;
}

} // namespace

std::wstring resolveFilePath(const std::wstring& url, const std::wstring& base) {
    std::wstring path = stripFileScheme(url);
    if (isAbsolutePath(path) || base.empty()) {
        return path;
    }
    std::wstring folder = stripFileScheme(base);
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    return folder + path;
}

FetchResult fetchUrl(IOleClientSite* site, const std::wstring& url, const std::wstring& base) {
    FetchResult result;
    switch (fetchThroughBindHost(site, url, result.bytes, result.error)) {
    case BindAnswer::Served:
        result.source = L"bindhost";
        return result;
    case BindAnswer::Failed:
        result.source = L"bindhost";
        return result;
    case BindAnswer::NotMine:
        break;
    }
    const std::wstring scheme = schemeOf(url);
    if (scheme == L"http" || scheme == L"https") {
        result.source = L"network";
        result.bytes = httpGet(url, kMaxMovieBytes, result.error);
        return result;
    }
    result.source = L"file";
    if (!scheme.empty() && scheme != L"file") {
        result.error = L"the control loads no " + scheme + L" URLs";
        return result;
    }
    result.bytes = readFile(resolveFilePath(url, base), result.error);
    return result;
}

// Consumes the caller's buffer. Being noexcept, it would end the process if an exception got out
// of the reader.
swf::ReadResult readMovieAsPlayed(std::vector<uint8_t>&& bytes) noexcept {
    swf::ReadOptions options;
    options.mode = swf::ReadMode::Tolerant;
    options.maxMovieBytes = kMaxMovieBytes;
    return swf::readMovie(std::move(bytes), options);
}

} // namespace vz::player
