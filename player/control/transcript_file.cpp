#include "player/control/transcript_file.h"

namespace vz::player {

TranscriptFile::TranscriptFile() {
    wchar_t path[MAX_PATH * 2];
    const DWORD n =
        ::GetEnvironmentVariableW(L"VZ_PLAYER_TRANSCRIPT", path, static_cast<DWORD>(std::size(path)));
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
    std::string line = json.substr(0, json.size() - 1);
    line += ",\"player\":" + std::to_string(playerId) + "}\n";
    DWORD written = 0;
    ::WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace vz::player
