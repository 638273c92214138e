#include "player/engine/engine_launcher.h"

#include <windows.h>

#include "platform/win_handles.h"

#include <vector>

namespace vz::player {

namespace {

std::wstring environmentText(const wchar_t* name) {
    const DWORD n = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) {
        return {};
    }
    std::wstring value(n, L'\0');
    const DWORD got = ::GetEnvironmentVariableW(name, value.data(), n);
    value.resize(got < n ? got : 0);
    return value;
}

// Wine's own export (kernel32): the DOS path of a Unix path. Absent on Windows.
using WineGetDosNameFn = LPWSTR(CDECL*)(LPCSTR);

std::wstring windowsPathOf(const std::wstring& path) {
    if (path.empty() || path[0] != L'/') {
        return path;
    }
    std::string unixPath;
    for (wchar_t c : path) {
        unixPath += static_cast<char>(c < 0x80 ? c : '?');
    }
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto convert = kernel ? reinterpret_cast<WineGetDosNameFn>(
                                reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_dos_name")))
                          : nullptr;
    if (convert) {
        if (LPWSTR dos = convert(unixPath.c_str())) {
            std::wstring out(dos);
            ::HeapFree(::GetProcessHeap(), 0, dos);
            return out;
        }
    }
    // Wine's default drive for the Unix root.
    std::wstring out = L"Z:" + path;
    for (wchar_t& c : out) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return out;
}

} // namespace

std::wstring engineCommand() {
    std::wstring command = environmentText(L"VZ_PLAYER_ENGINE_COMMAND");
    if (!command.empty()) {
        return command;
    }
#ifdef VZ_ENGINE_START_SCRIPT
    const std::wstring script = windowsPathOf(VZ_ENGINE_START_SCRIPT);
    if (::GetFileAttributesW(script.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return VZ_ENGINE_START_SCRIPT;
    }
#endif
    return {};
}

bool startEngineProcess(const std::wstring& command, std::string& error) {
    if (command.empty()) {
        error = "no engine command (VZ_PLAYER_ENGINE_COMMAND is unset and no start script was found)";
        return false;
    }
    const std::wstring program = windowsPathOf(command);
    if (::GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "the engine command does not exist";
        return false;
    }
    // Its output goes to a file of its own: a program started this way otherwise writes into its
    // starter's standard handles, and a test runner waits for those pipes to close.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    wchar_t temp[MAX_PATH + 1] = L"";
    ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring logPath = std::wstring(temp) + L"vzplayer-engine.log";
    UniqueFile output(::CreateFileW(logPath.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = output.get();
        startup.hStdOutput = output.get();
        startup.hStdError = output.get();
    }
    // Wine hands a native program the standard input and output given here but leaves it its
    // starter's standard error: a Unix command therefore runs through the shell, which sends its
    // errors where its output goes.
    std::wstring executable = program;
    std::wstring line = L"\"" + program + L"\"";
    const std::wstring shell = windowsPathOf(L"/bin/sh");
    if (command[0] == L'/' && ::GetFileAttributesW(shell.c_str()) != INVALID_FILE_ATTRIBUTES) {
        executable = shell;
        line = L"\"" + shell + L"\" -c \"exec \\\"$0\\\" 2>&1\" \"" + command + L"\"";
    }
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(executable.c_str(), buffer.data(), nullptr, nullptr, output ? TRUE : FALSE,
                          CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &info)) {
        error = "CreateProcess failed (" + std::to_string(::GetLastError()) + ")";
        return false;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    return true;
}

} // namespace vz::player
