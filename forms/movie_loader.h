// Loading a form's movie into its player. Movies of version 9 and later go from memory;
// version 8 and earlier are written into the temporary folder and loaded through the bridge
// movie, which knows the form id and loads the real movie beside it.
#pragma once

#include "platform/byte_source.h"
#include "platform/com_ptr.h"
#include "platform/player_host.h"

#include <objidl.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vz {

struct MovieLoadRequest {
    std::int32_t formId = 0;
    // The movie, unscrambled. Loading hands it on to the player host, or writes it into a file
    // piece by piece, rather than copying it: a large movie is held once at most.
    SharedBytes movie;
    std::uint32_t backgroundColor = 0; // 0xRRGGBB
    bool scalingOn = false;
    bool showAllScaling = false;
    bool fixedPlayerSize = false;
    std::wstring flashVars;
    std::wstring tempFolder;
    std::wstring workingDirectory;
    // The bridge movie (resource BIN 137); needed by version 8 and earlier only.
    std::vector<std::uint8_t> bridgeMovie;
};

// The movie's SWF version (its byte 3); nullopt when there is no movie, it is shorter than 4 bytes
// or it cannot be read.
std::optional<std::uint8_t> movieVersion(const SharedBytes& movie) noexcept;

// False when the movie has no version byte (see movieVersion), a file cannot be written in
// full, the bridge movie is missing or holds no placeholder, or the player refuses the base.
// Files already written stay until the temporary folder is removed.
bool loadMovie(PlayerHost& player, HWND playerWindow, MovieLoadRequest request);

// The resource request handler. A URL of a local file (see resourceRoute) is mapped
// (resolveResourcePath) and the whole file read into a memory stream positioned at its start;
// "not found" when it cannot be opened or read. Another spelling of the reserved host is "not
// found" too. Any other URL with a scheme is left to the player control (ResourceAnswer::notMine).
ResourceAnswer answerResourceRequest(const std::wstring& url, const std::wstring& workingDirectory);

// The local file a URL names (resolveResourcePath) as a memory stream; empty when it cannot be read.
ComPtr<IStream> openResourceStream(const std::wstring& url, const std::wstring& workingDirectory);

} // namespace vz
