// Runs copies of the real runtime executable with containers appended (or beside them) and
// watches them from outside: their windows, dialogs, exit codes and temporary folders.
#pragma once

#include "container/container_writer.h"
#include "container/marker.h"
#include "container/project_settings.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vz::test {

namespace fs = std::filesystem;
using container::Bytes;

// A minimal uncompressed SWF of the given version: stage 200 x 100, one frame, a background.
// With a script for the stand-in player (DefineBinaryData, id 1) when one is given.
inline Bytes minimalSwf(std::uint8_t version, const std::string& script = {}) {
    // Stage rectangle with 13-bit fields: 0..4000 x 0..2000 twips.
    Bytes body;
    // Stage sizes are in twips, twenty to a pixel, so 200 x 100 becomes 4000 x 2000. The fields
    // are signed: 4000 fits in 12 bits, and the thirteenth keeps the sign bit zero. A larger stage
    // needs a larger width here.
    const int nbits = 13;
    std::vector<int> values = {0, 4000, 0, 2000};
    std::vector<bool> bits;
    // The rectangle opens with its field width in five bits, highest bit first; the four values
    // follow in the order xmin, xmax, ymin, ymax.
    for (int i = 4; i >= 0; --i)
        bits.push_back((nbits >> i) & 1);
    for (int v : values)
        for (int i = nbits - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    // What follows the rectangle starts on a byte boundary: 5 + 4 * 13 = 57 bits are padded to 64,
    // which gives 8 bytes.
    while (bits.size() % 8)
        bits.push_back(false);
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t b = 0;
        for (int j = 0; j < 8; ++j)
            b = static_cast<std::uint8_t>((b << 1) | (bits[i + j] ? 1 : 0));
        body.push_back(b);
    }
    const Bytes head = {0x00, 0x0C, 0x01, 0x00,        // 12 fps, 1 frame
                        0x43, 0x02, 0x20, 0x40, 0x60}; // SetBackgroundColor
    for (const std::uint8_t byte : head)
        body.push_back(byte);
    if (!script.empty()) {
        // DefineBinaryData (87), long form: id 1, reserved 0, the script's bytes.
        const std::uint32_t length = static_cast<std::uint32_t>(6 + script.size());
        // A tag header holds the code above a six-bit length. The value 63 there says that a
        // 32-bit length follows, which a script of any size can use. The result is 0x15FF, stored
        // as FF 15.
        const std::uint16_t code = (87 << 6) | 63;
        body.push_back(static_cast<std::uint8_t>(code));
        body.push_back(static_cast<std::uint8_t>(code >> 8));
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
        for (const std::uint8_t byte : Bytes{1, 0, 0, 0, 0, 0})
            body.push_back(byte);
        for (const char c : script)
            body.push_back(static_cast<std::uint8_t>(c));
    }
    const Bytes rest = {0x40, 0x00,  // ShowFrame
                        0x00, 0x00}; // End
    for (const std::uint8_t byte : rest)
        body.push_back(byte);
    // The length field stays zero until the body is complete, because it counts the whole file
    // including these 8 bytes. Without a script the body has 21 bytes, so the field becomes 29,
    // lowest byte first.
    Bytes swf = {'F', 'W', 'S', version, 0, 0, 0, 0};
    const std::uint32_t length = static_cast<std::uint32_t>(swf.size() + body.size());
    for (int i = 0; i < 4; ++i)
        swf[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    for (const std::uint8_t byte : body)
        swf.push_back(byte);
    return swf;
}

inline container::FormRecord formRecord(std::uint8_t movieVersion = 9) {
    container::FormRecord form;
    form.formatVersion = container::kNewestFormVersion;
    form.name = L"main";
    form.x = 50;
    form.y = 40;
    form.width = 300;
    form.height = 200;
    form.visibleAtStart = true;
    form.systemMenu = true;
    form.alpha = 255;
    form.popupFrame = false;
    form.title = L"Runtime test form";
    // The record holds the movie in scrambled form, so a caller that puts in another movie has to
    // pass it through scrambleMovie too.
    form.movie = container::scrambleMovie(minimalSwf(movieVersion));
    return form;
}

inline container::ProjectSettings project() {
    container::ProjectSettings settings;
    settings.formatVersion = container::kNewestSettingsVersion;
    settings.title = L"Runtime Test";
    settings.taskbar = true;
    settings.forms.push_back(formRecord());
    return settings;
}

// A file that cannot be opened gives empty bytes, not an error, so the benchmark can poll a
// transcript that does not exist yet.
inline Bytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeAll(const fs::path& path, const Bytes& bytes) {
    // Binary mode keeps newline bytes as they are. The stream closes on return, so the file is
    // free to be started as a program afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// `host` followed by the marker and the container of `settings`.
inline Bytes withContainer(const Bytes& host, const container::ProjectSettings& settings) {
    Bytes out = host;
    const auto marker = container::containerMarker();
    for (const std::uint8_t byte : marker) {
        out.push_back(byte);
    }
    const Bytes packed = container::buildContainer(settings);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// The runtime executable built in this tree, as a Windows path.
inline fs::path runtimeExecutable() {
    // Wine maps drive Z: to the Unix root, so /a/b.exe becomes Z:\a\b.exe. Characters are widened
    // one by one, which suits ASCII paths.
    std::wstring path = L"Z:";
    for (const char c : std::string(VZ_RUNTIME_EXE)) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return fs::path(path);
}

inline fs::path systemTempPath() {
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    return fs::path(buffer);
}

// The runtime's temporary folders ("wrd*.~lk") that exist now.
inline std::set<fs::path> runtimeFolders() {
    std::set<fs::path> found;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty range instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(systemTempPath(), ec)) {
        const std::wstring name = entry.path().filename().wstring();
        // Prefix and suffix take 7 characters, so at least one must stand between them: "wrd1.~lk"
        // counts, "wrd.~lk" does not. The size test must stay ahead of substr, whose start would
        // wrap round for names shorter than 4.
        if (entry.is_directory() && name.rfind(L"wrd", 0) == 0 && name.size() > 7 &&
            name.substr(name.size() - 4) == L".~lk") {
            found.insert(entry.path());
        }
    }
    return found;
}

// Carries the filter into the enumeration callback and the matches back out. A null className
// accepts every class.
struct WindowSearch {
    DWORD pid = 0;
    const wchar_t* className = nullptr;
    bool visibleOnly = false;
    std::vector<HWND> found;
};

inline BOOL CALLBACK collectWindow(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (pid == s->pid && (!s->className || std::wstring(cls) == s->className) &&
        (!s->visibleOnly || IsWindowVisible(w))) {
        s->found.push_back(w);
    }
    return TRUE;
}

inline std::vector<HWND> windowsOf(DWORD processId, const wchar_t* className, bool visibleOnly) {
    WindowSearch search{processId, className, visibleOnly, {}};
    // EnumWindows returns only after the last callback, so the search can live on the stack. It
    // visits top-level windows; child windows need childWithText.
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::wstring windowText(HWND w) {
    // Text beyond 511 characters is cut off, so a longer text never matches in findText.
    wchar_t buffer[512] = {};
    GetWindowTextW(w, buffer, 512);
    return buffer;
}

struct TextSearch {
    const std::wstring* text = nullptr;
    HWND found = nullptr;
};

inline BOOL CALLBACK findText(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<TextSearch*>(p);
    if (windowText(w) == *s->text) {
        // Returning FALSE ends the enumeration at the first match.
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A child window of `parent` whose text is `text`, or null.
inline HWND childWithText(HWND parent, const std::wstring& text) {
    TextSearch search{&text, nullptr};
    // EnumChildWindows also descends into children of children, so nested controls are found.
    EnumChildWindows(parent, findText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Owns one child process from constructor to destructor. A failed start does not throw; it shows
// in started(), and the waits then report nothing.
class RuntimeProcess {
public:
    RuntimeProcess(const fs::path& exe, const fs::path& workingDirectory) {
        // CreateProcessW may write into the command line, so it gets a modifiable buffer. The
        // quotes keep a path with spaces as one argument.
        std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        // The null environment hands down this process's own, so variables such as
        // VZ_PLAYER_TRANSCRIPT must be set before construction.
        started_ = CreateProcessW(exe.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                  nullptr, workingDirectory.wstring().c_str(), &si, &pi_) != FALSE;
    }
    ~RuntimeProcess() {
        if (started_) {
            if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(pi_.hProcess, 99);
                // TerminateProcess only requests the end. Waiting for it lets the executable's
                // file be released before a caller deletes its folder.
                WaitForSingleObject(pi_.hProcess, 10000);
            }
            CloseHandle(pi_.hThread);
            CloseHandle(pi_.hProcess);
        }
    }
    RuntimeProcess(const RuntimeProcess&) = delete;
    RuntimeProcess& operator=(const RuntimeProcess&) = delete;

    bool started() const { return started_; }
    DWORD id() const { return pi_.dwProcessId; }
    bool running() const { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }

    // The first window of the class that appears (visible only when asked), or null when the
    // process ends or the time runs out first.
    HWND waitForWindow(const wchar_t* className, bool visibleOnly, DWORD timeoutMs = 30000,
                       const std::function<bool(HWND)>& accept = nullptr) const {
        const DWORD start = GetTickCount();
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        while (GetTickCount() - start < timeoutMs) {
            for (HWND w : windowsOf(pi_.dwProcessId, className, visibleOnly)) {
                if (!accept || accept(w)) {
                    return w;
                }
            }
            if (!running()) {
                return nullptr;
            }
            Sleep(50);
        }
        return nullptr;
    }

    // The exit code, or nothing when the process is still running after the time.
    std::optional<DWORD> waitForExit(DWORD timeoutMs = 30000) const {
        // The code is read only after the process has ended; before that, GetExitCodeProcess would
        // give STILL_ACTIVE.
        if (WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION pi_{};
    bool started_ = false;
};

} // namespace vz::test
