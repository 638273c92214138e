// Fetches the bytes of a URL the control needs (its Movie, a movie loaded into a level) and reads
// them as a movie the way a player plays it.
//
// A URL is asked of the container first: client site -> IServiceProvider -> IBindHost -> moniker
// -> IStream, which is how a host serves movies it holds in memory and the files it maps. The
// container's answer is final, with one exception: a container that answers
// INET_E_USE_DEFAULT_PROTOCOLHANDLER ("not mine: use the default handler") leaves the URL to the
// control, as does a container without a bind host. The control then loads it itself: http and
// https URLs from the network, plain paths and file:// URLs from files (relative to Base).
#pragma once

#include "swf/swf_reader.h"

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
    std::wstring source; // "bindhost", "file" or "network"
    std::wstring error;  // why nothing was read
};

FetchResult fetchUrl(IOleClientSite* site, const std::wstring& url, const std::wstring& base);

// The file path a plain path or file:// URL names, joined to `base` when relative.
std::wstring resolveFilePath(const std::wstring& url, const std::wstring& base);

// The movie as a player reads it: what is there is the movie (a file cut short, a missing End tag,
// a last tag past the end are let pass and listed in the movie's warnings); LZMA movies included.
swf::ReadResult readMovieAsPlayed(std::vector<uint8_t>&& bytes) noexcept;

} // namespace vz::player
