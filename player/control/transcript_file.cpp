/*
 * Opens the transcript once, in the constructor, and then extends each JSON object with the player
 * id and a time before appending it as one line. Without a usable handle, writing does nothing.
 */
#include "player/control/transcript_file.h"

#include <cstdint>

namespace vz::player {

TranscriptFile::TranscriptFile() {
    wchar_t path[MAX_PATH * 2];
    const DWORD n =
        ::GetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", path, static_cast<DWORD>(std::size(path)));
    // For a value that does not fit, the call returns the needed size instead of a length; such a
    // path is treated like an unset variable.
    if (n == 0 || n >= std::size(path)) {
        return;
    }
    file_.reset(::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void TranscriptFile::write(const std::string& json, unsigned playerId) {
    if (!file_.valid() || json.size() < 2 || json.back() != '}') {
        return;
    }
    // Wall-clock milliseconds since 1970, so that measurements can line up transcript events
    // with their own clocks.
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    // A FILETIME counts 100-nanosecond steps from 1601, so dividing by 10000 gives milliseconds
    // before the shift to 1970.
    const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const uint64_t unixMs = ticks / 10000 - 11644473600000ULL;
    // The closing brace is cut off and put back after the new fields: {"a":1} from player 3
    // becomes {"a":1,"player":3,"t":...}.
    std::string line = json.substr(0, json.size() - 1);
    line += ",\"player\":" + std::to_string(playerId) + ",\"t\":" + std::to_string(unixMs) + "}\n";
    DWORD written = 0;
    ::WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace vz::player
