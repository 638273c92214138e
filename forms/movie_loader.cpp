#include "forms/movie_loader.h"

#include "forms/form_placement.h"
#include "forms/movie_files.h"
#include "platform/unique_resource.h"

namespace vz {

namespace {

struct FileTraits {
    using pointer = HANDLE;
    static pointer invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { CloseHandle(h); }
};
using UniqueFile = UniqueResource<FileTraits>;

constexpr DWORD kChunk = 1048576;

COLORREF colorRefFromRgb(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool loadFromMemory(PlayerHost& player, HWND window, const MovieLoadRequest& request) {
    if (!player.putBase(window, request.workingDirectory)) {
        return false;
    }
    const std::vector<std::uint8_t>& movie = *request.movie;
    if (!player.putMovieFromMemory(window, movie.data(), movie.size())) {
        return false;
    }
    player.putScale(window, scaleName(request.scalingOn, request.showAllScaling));
    return true;
}

bool loadThroughBridge(PlayerHost& player, HWND window, const MovieLoadRequest& request) {
    std::vector<std::uint8_t> movie = *request.movie;
    if (movie[3] < 8) {
        movie[3] = 8;
    }
    if (!writeWholeFile(joinPath(request.tempFolder, movieDataFileName(request.formId)), movie.data(),
                        movie.size())) {
        return false;
    }
    std::optional<std::vector<std::uint8_t>> bridge = stampBridgeMovie(request.bridgeMovie, request.formId);
    if (!bridge) {
        return false;
    }
    const std::wstring bridgePath = joinPath(request.tempFolder, bridgeMovieFileName(request.formId));
    if (!writeWholeFile(bridgePath, bridge->data(), bridge->size())) {
        return false;
    }
    if (!player.putMovie(window, bridgePath)) {
        return false;
    }
    player.putScale(window, request.fixedPlayerSize ? L"NoScale"
                                                    : scaleName(request.scalingOn, request.showAllScaling));
    player.putBackgroundColor(window, static_cast<std::int32_t>(colorRefFromRgb(request.backgroundColor)));
    return true;
}

} // namespace

bool writeWholeFile(const std::wstring& path, const std::uint8_t* data, std::size_t size) {
    UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kChunk));
        DWORD wrote = 0;
        if (!WriteFile(file.get(), data + done, want, &wrote, nullptr) || wrote != want) {
            file.reset();
            DeleteFileW(path.c_str());
            return false;
        }
        done += wrote;
    }
    return true;
}

bool loadMovie(PlayerHost& player, HWND playerWindow, const MovieLoadRequest& request) {
    if (!playerWindow || !request.movie || request.movie->size() < 4) {
        return false;
    }
    if (!request.flashVars.empty()) {
        player.putFlashVars(playerWindow, request.flashVars);
    }
    const std::uint8_t version = (*request.movie)[3];
    return version > 8 ? loadFromMemory(player, playerWindow, request)
                       : loadThroughBridge(player, playerWindow, request);
}

IStream* openResourceStream(const std::wstring& url, const std::wstring& workingDirectory) {
    const std::wstring path = resolveResourcePath(url, workingDirectory);
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return nullptr;
    }
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) {
        return nullptr;
    }
    std::vector<std::uint8_t> chunk(kChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk.data(), kChunk, &got, nullptr)) {
            stream->Release();
            return nullptr;
        }
        if (got == 0) {
            break;
        }
        ULONG written = 0;
        if (FAILED(stream->Write(chunk.data(), got, &written)) || written != got) {
            stream->Release();
            return nullptr;
        }
    }
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

} // namespace vz
