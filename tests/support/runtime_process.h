// Runs a packed runtime as a user would and watches it from outside: its windows, its message
// boxes, the stand-in player's transcript and its exit code. Each process gets a private TMP and
// TEMP folder (so the temporary folders it makes are its own, whatever runs meanwhile) holding
// also the transcript; the folder is removed when the RuntimeProcess goes.
#pragma once

#include "platform/win_handles.h"
#include "tests/support/message_box_driver.h"
#include "tests/support/transcript.h"

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vz::test {

namespace fs = std::filesystem;

// The form window class and the caption of the runtime's error box.
inline constexpr wchar_t kFormWindowClassName[] = L"PELKLOAM3WINDOW";
inline constexpr wchar_t kRuntimeErrorCaption[] = L"RUNTIME ERROR";

inline fs::path systemTempPath() {
    wchar_t buffer[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buffer);
    return fs::path(buffer);
}

// A project packed by vz_add_packed_project (tests/support/packed_project.cmake): the test's
// environment names it as VZ_PACKED_APP_<name>. Empty when it does not.
inline fs::path packedApp(const std::wstring& name) {
    wchar_t path[2048] = {};
    const std::wstring variable = L"VZ_PACKED_APP_" + name;
    if (GetEnvironmentVariableW(variable.c_str(), path, 2048) == 0) {
        return {};
    }
    return fs::path(path);
}

struct WindowSearch {
    DWORD processId = 0;
    const wchar_t* className = nullptr;
    bool visibleOnly = false;
    std::vector<HWND> found;
};

inline BOOL CALLBACK collectWindow(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<WindowSearch*>(p);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (owner == s->processId && (!s->className || std::wstring(cls) == s->className) &&
        (!s->visibleOnly || IsWindowVisible(w))) {
        s->found.push_back(w);
    }
    return TRUE;
}

// The top-level windows of a process (of one class when `className` is given).
inline std::vector<HWND> windowsOf(DWORD processId, const wchar_t* className, bool visibleOnly) {
    WindowSearch search{processId, className, visibleOnly, {}};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct TextSearch {
    const std::wstring* text = nullptr;
    HWND found = nullptr;
};

inline BOOL CALLBACK findText(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<TextSearch*>(p);
    if (windowText(w) == *s->text) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A child window of `parent` whose text is `text`, or null.
inline HWND childWithText(HWND parent, const std::wstring& text) {
    TextSearch search{&text, nullptr};
    EnumChildWindows(parent, findText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The runtime's temporary folders ("wrd*.~lk") in `folder`.
inline std::set<fs::path> runtimeFoldersIn(const fs::path& folder) {
    std::set<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::wstring name = entry.path().filename().wstring();
        if (entry.is_directory() && name.rfind(L"wrd", 0) == 0 && name.size() > 7 &&
            name.substr(name.size() - 4) == L".~lk") {
            found.insert(entry.path());
        }
    }
    return found;
}

class RuntimeProcess {
public:
    struct Options {
        // Default: the executable's folder.
        fs::path workingDirectory;
        // Appended to the quoted executable path.
        std::wstring arguments;
        // Created with its main thread suspended until resume(): a test may prepare what the
        // start-up will meet, knowing the process and thread ids.
        bool suspended = false;
        // False starts the player without its transcript (VZ_PLAYER_TRANSCRIPT empty), as
        // benchmarks that must not count its file writes do.
        bool transcript = true;
    };

    explicit RuntimeProcess(const fs::path& exe) : RuntimeProcess(exe, Options{}) {}
    RuntimeProcess(const fs::path& exe, const Options& options) {
        static int counter = 0;
        temp_ = systemTempPath() /
                (L"vzrun" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter++));
        std::error_code ignored;
        fs::remove_all(temp_, ignored);
        fs::create_directories(temp_, ignored);

        std::wstring environment = environmentWith({
            {L"TMP", temp_.wstring() + L"\\"},
            {L"TEMP", temp_.wstring() + L"\\"},
            {L"VZ_PLAYER_TRANSCRIPT", options.transcript ? transcriptPath().wstring() : std::wstring()},
        });
        std::wstring commandLine = L"\"" + exe.wstring() + L"\"";
        if (!options.arguments.empty()) {
            commandLine += L" " + options.arguments;
        }
        const fs::path cwd = options.workingDirectory.empty() ? exe.parent_path() : options.workingDirectory;
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        startedAt_ = std::chrono::steady_clock::now();
        if (CreateProcessW(exe.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                           CREATE_UNICODE_ENVIRONMENT | (options.suspended ? CREATE_SUSPENDED : 0),
                           environment.data(), cwd.wstring().c_str(), &si, &pi)) {
            process_.reset(pi.hProcess);
            thread_.reset(pi.hThread);
            id_ = pi.dwProcessId;
            threadId_ = pi.dwThreadId;
        } else {
            startError_ = GetLastError();
        }
    }
    ~RuntimeProcess() {
        if (process_ && running()) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), 10000);
        }
        std::error_code ignored;
        fs::remove_all(temp_, ignored);
    }
    RuntimeProcess(const RuntimeProcess&) = delete;
    RuntimeProcess& operator=(const RuntimeProcess&) = delete;

    bool started() const { return static_cast<bool>(process_); }
    // The process handle (full access), valid until this object goes; for reading its times and
    // memory counters after it ended.
    HANDLE handle() const { return process_.get(); }
    // GetLastError of a start that failed.
    DWORD startError() const { return startError_; }
    DWORD id() const { return id_; }
    // The main thread's id, and its start after Options::suspended.
    DWORD threadId() const { return threadId_; }
    void resume() const { ResumeThread(thread_.get()); }
    bool running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // Just before CreateProcess (benchmarks measure from here).
    std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }

    // The process's TMP and TEMP.
    const fs::path& tempFolder() const { return temp_; }
    // The runtime's temporary folders ("wrd*.~lk") that exist now in its TEMP.
    std::set<fs::path> runtimeFolders() const { return runtimeFoldersIn(temp_); }
    fs::path transcriptPath() const { return temp_ / L"player-transcript.jsonl"; }
    // What the stand-in players of this process have written so far.
    Transcript transcript() const { return Transcript::read(transcriptPath()); }

    // The first window of the class that appears (visible only when asked) and that `accept`
    // takes, or null when the process ends or the time runs out first.
    HWND waitForWindow(const wchar_t* className, bool visibleOnly, DWORD timeoutMs = 30000,
                       const std::function<bool(HWND)>& accept = nullptr) const {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (GetTickCount64() < end) {
            for (HWND w : windowsOf(id_, className, visibleOnly)) {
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
    // The visible form with this caption once it exists (the caption is set after its player).
    HWND waitForForm(const std::wstring& caption, DWORD timeoutMs = 30000) const {
        return waitForWindow(kFormWindowClassName, true, timeoutMs,
                             [&caption](HWND w) { return windowText(w) == caption; });
    }
    std::vector<HWND> visibleForms() const { return windowsOf(id_, kFormWindowClassName, true); }
    // Asks every visible form to close, as a user would.
    void closeForms() const {
        for (HWND form : visibleForms()) {
            PostMessageW(form, WM_CLOSE, 0, 0);
        }
    }

    // The exit code, or nothing when the process still runs after the time.
    std::optional<DWORD> waitForExit(DWORD timeoutMs = 30000) const {
        if (!process_ || WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    // Waits for the end, pressing OK on every box of this caption the process shows meanwhile
    // (what each box said is kept in `boxes`). Ends the process when the time runs out.
    std::optional<DWORD> waitForExitDismissing(const std::wstring& caption, DWORD timeoutMs,
                                               std::vector<BoxSeen>& boxes) {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        while (GetTickCount64() < end) {
            if (auto code = waitForExit(50)) {
                return code;
            }
            if (HWND box = findBox(id_, caption)) {
                // Let the box finish laying out its texts before reading them.
                Sleep(100);
                boxes.push_back(readBox(box));
                pressButton(box, IDOK);
                Sleep(300);
            }
        }
        terminate();
        return std::nullopt;
    }
    void terminate() {
        if (running()) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), 10000);
        }
    }

private:
    // A copy of this process's environment block with `overrides` set (names compared without case).
    static std::wstring environmentWith(const std::vector<std::pair<std::wstring, std::wstring>>& overrides) {
        std::wstring block;
        if (wchar_t* strings = GetEnvironmentStringsW()) {
            for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
                const std::wstring text = entry;
                const std::size_t equals = text.find(L'=', 1);
                bool replaced = false;
                for (const auto& [name, value] : overrides) {
                    replaced = replaced ||
                               (equals == name.size() &&
                                CompareStringOrdinal(text.c_str(), static_cast<int>(equals), name.c_str(),
                                                     static_cast<int>(name.size()), TRUE) == CSTR_EQUAL);
                }
                if (!replaced) {
                    block += text;
                    block += L'\0';
                }
            }
            FreeEnvironmentStringsW(strings);
        }
        for (const auto& [name, value] : overrides) {
            block += name + L"=" + value;
            block += L'\0';
        }
        block += L'\0';
        return block;
    }

    fs::path temp_;
    UniqueHandle process_;
    UniqueHandle thread_;
    DWORD id_ = 0;
    DWORD threadId_ = 0;
    DWORD startError_ = 0;
    std::chrono::steady_clock::time_point startedAt_{};
};

} // namespace vz::test
