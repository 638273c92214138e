/*
 * Picks the way a form's movie reaches its player and answers the player's resource requests from
 * local files. loadMovie reads the version byte, passes on the flash variables and then takes one
 * of two paths: straight from memory, or through two files in the temporary folder that must both
 * exist before the player opens the bridge. answerResourceRequest routes a URL and has
 * openResourceStream read a local file completely into memory.
 */
#include "forms/movie_loader.h"

#include "forms/form_placement.h"
#include "forms/movie_files.h"
#include "platform/colour.h"
#include "platform/read_file.h"
#include "platform/win_handles.h"

#include <algorithm>
#include <span>

namespace vz {

namespace {

// Resource files are copied into memory in chunks of this size.
constexpr DWORD kChunk = 1048576;

bool loadFromMemory(PlayerHost& player, HWND window, MovieLoadRequest& request) {
    // The base goes in before the movie, so that it is in place when the movie starts to resolve
    // relative URLs.
    if (!player.putBase(window, request.workingDirectory)) {
        return false;
    }
    // Gives up the request's hold on the movie; nothing after this may read request.movie.
    if (!player.putMovieFromMemory(window, std::move(request.movie))) {
        return false;
    }
    player.putScale(window, scaleName(request.scalingOn, request.showAllScaling));
    return true;
}

// The bridge loads movies of version 8 and later: an older one is written as version 8.
void raiseVersionTo8(std::span<std::uint8_t> piece, std::uint64_t offset) {
    constexpr std::uint64_t kVersionByte = 3;
    // offset is where this piece starts in the whole movie, and only the piece that holds byte 3
    // is changed: at offset 0 that is piece[3], at offset 2 piece[1]. Testing offset first keeps
    // the unsigned subtraction from wrapping.
    if (offset <= kVersionByte && kVersionByte - offset < piece.size()) {
        std::uint8_t& version = piece[static_cast<std::size_t>(kVersionByte - offset)];
        version = std::max<std::uint8_t>(version, 8);
    }
}

bool loadThroughBridge(PlayerHost& player, HWND window, MovieLoadRequest& request) {
    // The data file is written first because the bridge loads it once the player opens the bridge.
    if (!writeFileFrom(std::filesystem::path(joinPath(request.tempFolder, movieDataFileName(request.formId))),
                       *request.movie, raiseVersionTo8)) {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> bridge = stampBridgeMovie(request.bridgeMovie, request.formId);
    if (!bridge) {
        return false;
    }
    const std::wstring bridgePath = joinPath(request.tempFolder, bridgeMovieFileName(request.formId));
    if (!writeWholeFile(std::filesystem::path(bridgePath), *bridge)) {
        return false;
    }
    if (!player.putMovie(window, bridgePath)) {
        return false;
    }
    // A fixed player size overrides both scaling flags.
    player.putScale(window, request.fixedPlayerSize ? L"NoScale"
                                                    : scaleName(request.scalingOn, request.showAllScaling));
    player.putBackgroundColor(window, static_cast<std::int32_t>(colorRefFromRgb(request.backgroundColor)));
    return true;
}

} // namespace

std::optional<std::uint8_t> movieVersion(const SharedBytes& movie) noexcept {
    return movie ? byteAt(*movie, 3) : std::nullopt;
}

bool loadMovie(PlayerHost& player, HWND playerWindow, MovieLoadRequest request) {
    const std::optional<std::uint8_t> version = movieVersion(request.movie);
    if (!playerWindow || !version) {
        return false;
    }
    // Set before either path loads the movie, so the variables are there when it starts.
    if (!request.flashVars.empty()) {
        player.putFlashVars(playerWindow, request.flashVars);
    }
    return *version > 8 ? loadFromMemory(player, playerWindow, request)
                        : loadThroughBridge(player, playerWindow, request);
}

ResourceAnswer answerResourceRequest(const std::wstring& url, const std::wstring& workingDirectory) {
    switch (resourceRoute(url)) {
    case ResourceRoute::LocalFile:
        return openResourceStream(url, workingDirectory);
    case ResourceRoute::ReservedHost:
        // An empty answer ends the request as not found; notMine would hand the URL to the player,
        // which could look the host up.
        return {};
    case ResourceRoute::PlayerLoads:
        break;
    }
    return ResourceAnswer::notMine();
}

ComPtr<IStream> openResourceStream(const std::wstring& url, const std::wstring& workingDirectory) {
    const std::wstring path = resolveResourcePath(url, workingDirectory);
    // Sharing for reading only makes the open fail while another handle has the file open for
    // writing.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return {};
    }
    ComPtr<IStream> stream;
    // With a null handle the stream allocates its own memory, and TRUE makes it free that memory
    // on its last release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put())) || !stream) {
        return {};
    }
    std::vector<std::uint8_t> chunk(kChunk);
    for (;;) {
        DWORD got = 0;
        // A failed read drops the whole stream, so a truncated file is never served as complete.
        if (!ReadFile(file.get(), chunk.data(), kChunk, &got, nullptr)) {
            return {};
        }
        // A successful read of zero bytes marks the end of the file; an empty file gives an empty
        // stream, not a failure.
        if (got == 0) {
            break;
        }
        ULONG written = 0;
        if (FAILED(stream->Write(chunk.data(), got, &written)) || written != got) {
            return {};
        }
    }
    // Writing left the position at the end, where a reader would get nothing.
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

} // namespace vz
