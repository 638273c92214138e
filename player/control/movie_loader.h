// Fetches the bytes of a URL the control needs (its Movie, a movie loaded into a level).
// First through the container: client site -> IServiceProvider -> IBindHost -> moniker ->
// IStream, which is how a host serves movies it holds in memory. Without a bind host, or when
// the host cannot serve the URL, plain paths and file:// URLs are read directly, relative to Base.
#pragma once

#include <oleidl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz::player {

// Largest movie the control accepts (the SWF reader has the same bound).
inline constexpr size_t kMaxMovieBytes = 256u * 1024u * 1024u;

struct FetchResult {
    std::optional<std::vector<uint8_t>> bytes;
    std::wstring source; // "bindhost" or "file"
    std::wstring error;  // why nothing was read
};

FetchResult fetchUrl(IOleClientSite* site, const std::wstring& url, const std::wstring& base);

// The file path a plain path or file:// URL names, joined to `base` when relative.
std::wstring resolveFilePath(const std::wstring& url, const std::wstring& base);

} // namespace vz::player
