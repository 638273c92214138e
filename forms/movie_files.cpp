#include "forms/movie_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vz {

std::wstring movieDataFileName(std::int32_t formId) {
    return L"~swd" + std::to_wstring(static_cast<std::int64_t>(formId) + 1) + L".dat";
}

std::wstring bridgeMovieFileName(std::int32_t formId) {
    return L"~swd" + std::to_wstring(static_cast<std::int64_t>(formId) + 1) + L".swf";
}

std::optional<std::vector<std::uint8_t>> stampBridgeMovie(std::span<const std::uint8_t> movie,
                                                          std::int32_t formId) {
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
    std::copy(digits, digits + length, stamped.begin() + static_cast<std::ptrdiff_t>(found - movie.begin()));
    return stamped;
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
    if (path.empty() || path.back() != L'\\') {
        path += L'\\';
    }
    return path + name;
}

} // namespace vz
