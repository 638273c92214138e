/*
 * Names the temporary files of a form's movie, writes the form id into a copy of the bridge movie,
 * and sorts resource URLs into routes and paths. No function keeps state between calls.
 * resourceRoute tries the exact local prefix first and only then takes the URL apart with schemeOf
 * and hostOf; resolveResourcePath maps the text without checking the route, so a caller settles
 * the route first.
 */
#include "forms/movie_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vz {

std::wstring movieDataFileName(std::int32_t formId) {
    // The sum is made in 64 bits, so the largest 32-bit id cannot overflow; id 0 gives
    // "~swd1.dat".
    return L"~swd" + std::to_wstring(static_cast<std::int64_t>(formId) + 1) + L".dat";
}

std::wstring bridgeMovieFileName(std::int32_t formId) {
    return L"~swd" + std::to_wstring(static_cast<std::int64_t>(formId) + 1) + L".swf";
}

std::optional<std::vector<std::uint8_t>> stampBridgeMovie(std::span<const std::uint8_t> movie,
                                                          std::int32_t formId) {
    // This range makes the id print as exactly six characters, the length of the placeholder; a
    // minus sign or a seventh digit would not fit the copy below.
    if (movie.empty() || formId < 0 || formId > 999999) {
        return std::nullopt;
    }
    const std::size_t length = std::strlen(kBridgeIdPlaceholder);
    const auto* placeholder = reinterpret_cast<const std::uint8_t*>(kBridgeIdPlaceholder);
    auto found = std::search(movie.begin(), movie.end(), placeholder, placeholder + length);
    if (found == movie.end()) {
        return std::nullopt;
    }
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%.6d", static_cast<int>(formId));
    std::vector<std::uint8_t> stamped(movie.begin(), movie.end());
    // Overwrites the placeholder in place, so the movie keeps its length and the bytes after it
    // their offsets: id 42 is written as "000042", without the terminating null.
    std::copy(digits, digits + length, stamped.begin() + static_cast<std::ptrdiff_t>(found - movie.begin()));
    return stamped;
}

namespace {

wchar_t lowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool isAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// The scheme of a URL in lower case ("http" of "HTTP://a/b"); empty for a plain path. A single
// letter before the colon is a drive ("C:\x"), not a scheme.
std::wstring schemeOf(const std::wstring& url) {
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon < 2 || !isAsciiLetter(url[0])) {
        return {};
    }
    std::wstring scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const wchar_t c = url[i];
        // Any other character means the colon belongs to a path: "a/b:c" has no scheme.
        if (!isAsciiLetter(c) && !(c >= L'0' && c <= L'9') && c != L'+' && c != L'-' && c != L'.') {
            return {};
        }
        scheme += lowerAscii(c);
    }
    return scheme;
}

// The host of a "scheme://[user@]host[:port]/..." URL in lower case.
std::wstring hostOf(const std::wstring& url, std::size_t schemeLength) {
    // schemeLength must be the index of the colon, as a non-empty schemeOf result gives it; start
    // is then at most the URL's length and compare cannot throw.
    std::size_t start = schemeLength + 1;
    if (url.compare(start, 2, L"//") != 0) {
        return {};
    }
    start += 2;
    const std::size_t end = std::min(url.find_first_of(L"/\\?#", start), url.size());
    const std::size_t at = url.rfind(L'@', end - 1);
    if (at != std::wstring::npos && at >= start) {
        start = at + 1;
    }
    std::wstring host;
    for (std::size_t i = start; i < end && url[i] != L':'; ++i) {
        host += lowerAscii(url[i]);
    }
    return host;
}

} // namespace

ResourceRoute resourceRoute(const std::wstring& url) {
    const std::wstring localPrefix = kLocalHostPrefix;
    if (url.compare(0, localPrefix.size(), localPrefix) == 0) {
        return ResourceRoute::LocalFile;
    }
    const std::wstring scheme = schemeOf(url);
    if (scheme.empty() || scheme == L"file") {
        return ResourceRoute::LocalFile;
    }
    if ((scheme == L"http" || scheme == L"https") && hostOf(url, scheme.size()) == kLocalHostWord) {
        return ResourceRoute::ReservedHost;
    }
    return ResourceRoute::PlayerLoads;
}

std::wstring resolveResourcePath(const std::wstring& url, const std::wstring& workingDirectory) {
    std::wstring path = url;
    const std::wstring localPrefix = kLocalHostPrefix;
    if (path.compare(0, localPrefix.size(), localPrefix) == 0) {
        std::wstring rest = path.substr(localPrefix.size());
        path = workingDirectory;
        if (path.empty() || path.back() != L'\\') {
            path += L'\\';
        }
        path += rest;
    }
    const std::wstring filePrefix = L"file://";
    if (path.compare(0, filePrefix.size(), filePrefix) == 0) {
        path = workingDirectory + path.substr(filePrefix.size());
        std::replace(path.begin(), path.end(), L'/', L'\\');
    }
    return path;
}

std::wstring joinPath(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    // The empty test must come first, since back() on an empty string is undefined.
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    return path + name;
}

} // namespace vz
