#include "player/control/movie_loader.h"

// windows.h first: com_ptr.h includes oleauto.h, which needs it.
#include <windows.h>

#include "platform/com_ptr.h"
#include "platform/win_handles.h"

#include <servprov.h>
#include <urlmon.h>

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

bool isAbsolutePath(const std::wstring& p) {
    return (p.size() >= 2 && p[1] == L':') || startsWith(p, L"\\") || startsWith(p, L"/");
}

std::optional<std::vector<uint8_t>> readStream(IStream* stream, std::wstring& error) {
    std::vector<uint8_t> bytes;
    // A stream that knows its size is read into one buffer of that size (no regrowth).
    STATSTG stat{};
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
        if (got == 0 || hr == S_FALSE) {
            break;
        }
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> fetchThroughBindHost(IOleClientSite* site, const std::wstring& url,
                                                         std::wstring& error) {
    if (!site) {
        return std::nullopt;
    }
    ComPtr<IServiceProvider> provider;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, provider.putVoid())) || !provider) {
        return std::nullopt;
    }
    ComPtr<IBindHost> bindHost;
    if (FAILED(provider->QueryService(SID_SBindHost, IID_IBindHost, bindHost.putVoid())) || !bindHost) {
        return std::nullopt;
    }
    ComPtr<IMoniker> moniker;
    Bstr urlText(url);
    if (FAILED(bindHost->CreateMoniker(urlText.get(), nullptr, moniker.put(), 0)) || !moniker) {
        error = L"bind host refused the URL";
        return std::nullopt;
    }
    ComPtr<IStream> stream;
    if (FAILED(
            bindHost->MonikerBindToStorage(moniker.get(), nullptr, nullptr, IID_IStream, stream.putVoid())) ||
        !stream) {
        error = L"bind host could not open the URL";
        return std::nullopt;
    }
    return readStream(stream.get(), error);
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
    std::wstring bindError;
    if (auto bytes = fetchThroughBindHost(site, url, bindError)) {
        result.bytes = std::move(bytes);
        result.source = L"bindhost";
        return result;
    }
    const std::wstring path = resolveFilePath(url, base);
    std::wstring fileError;
    result.bytes = readFile(path, fileError);
    result.source = L"file";
    if (!result.bytes) {
        result.error = bindError.empty() ? fileError : bindError + L"; " + fileError;
    }
    return result;
}

} // namespace vz::player
