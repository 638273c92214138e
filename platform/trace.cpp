/*
 * Builds one-line diagnostics from a source position, a step and an error code, and sends them to
 * the Windows debugger. traceFailure and traceFailedResult both format through failureText, then
 * hand the line to traceText. These trace functions are noexcept, so they swallow whatever is
 * thrown while a line is built; otherwise the process would end. invariantFailed takes its own
 * route: it does not ask tracing() and ends in abort.
 */
#include "platform/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include "platform/win_handles.h"

#include <windows.h>
#endif

namespace vz {

namespace {

// Source file names and invariant texts are ASCII.
std::wstring widen(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

// The file name from the repository root on: the build's absolute prefix says nothing.
std::wstring shortFileName(const char* file) {
    std::string_view path = file ? file : "";
    // The first root in list order that occurs wins, at its last occurrence.
    // "/home/src/player/control/a.cpp" matches "/player/", and at + 1 drops the slash, leaving
    // "player/control/a.cpp". A path without such a root stays whole.
    for (const std::string_view root : {"/app/", "/bridge/", "/container/", "/playerhost/", "/forms/",
                                        "/modules/", "/platform/", "/player/", "/swf/", "/tools/"}) {
        const std::size_t at = path.rfind(root);
        if (at != std::string_view::npos) {
            path.remove_prefix(at + 1);
            break;
        }
    }
    return widen(path);
}

std::wstring systemText(std::uint32_t error) {
#ifdef _WIN32
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Owned before the wstring is built, so the system's buffer is freed even if that construction
    // throws; a null buffer is not freed.
    const UniqueLocalText owned(buffer);
    std::wstring text(buffer && length ? buffer : L"", buffer ? length : 0);
    // System messages usually end in a line break, which would separate the text from the code
    // appended after it.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return text;
#else
    const char* text = std::strerror(static_cast<int>(error));
    return std::wstring(text, text + std::strlen(text));
#endif
}

} // namespace

std::wstring failureText(const char* file, int line, std::wstring_view step, std::uint32_t code,
                         bool isResult) {
    std::wstring text = shortFileName(file);
    text += L'(';
    text += std::to_wstring(line);
    text += L"): ";
    text += step;
    text += L" failed";
    if (code != 0) {
        text += L": ";
        text += systemText(code);
        wchar_t number[16];
        // The longest numbers, such as " (4294967295)", take 13 characters plus the terminator, so
        // both formats fit in 16.
        if (isResult) {
            std::swprintf(number, 16, L" (0x%08X)", static_cast<unsigned>(code));
        } else {
            std::swprintf(number, 16, L" (%u)", static_cast<unsigned>(code));
        }
        text += number;
    }
    return text;
}

bool tracing() noexcept {
#ifdef _WIN32
    return ::IsDebuggerPresent() != FALSE;
#else
    return false;
#endif
}

void traceText(std::wstring_view text) noexcept {
#ifdef _WIN32
    if (!tracing()) {
        return;
    }
    try {
        // The debugger output takes zero-terminated lines.
        std::wstring line(text);
        if (line.empty() || line.back() != L'\n') {
            line += L'\n';
        }
        ::OutputDebugStringW(line.c_str());
    } catch (...) {
        // Out of memory: a trace is not worth more than that.
    }
#else
    (void)text;
#endif
}

void traceFailure(const char* file, int line, std::wstring_view step, std::uint32_t error) noexcept {
    if (!tracing()) {
        return;
    }
    try {
        traceText(failureText(file, line, step, error, false));
    } catch (...) {
    }
}

void traceFailedResult(const char* file, int line, std::wstring_view step, std::int32_t hresult) noexcept {
    if (!tracing()) {
        return;
    }
    try {
        // The cast keeps the bits: -2147467259 becomes 0x80004005, which failureText prints in
        // hex.
        traceText(failureText(file, line, step, static_cast<std::uint32_t>(hresult), true));
    } catch (...) {
    }
}

std::uint32_t lastSystemError() noexcept {
#ifdef _WIN32
    return ::GetLastError();
#else
    return static_cast<std::uint32_t>(errno);
#endif
}

void invariantFailed(const char* file, int line, const char* condition, const char* what) noexcept {
#ifdef _WIN32
    try {
        const std::wstring text = shortFileName(file) + L"(" + std::to_wstring(line) +
                                  L"): invariant broken: " + widen(what ? what : "") + L" (" +
                                  widen(condition ? condition : "") + L")\n";
        ::OutputDebugStringW(text.c_str());
    } catch (...) {
    }
    // Breaks before abort, so that the debugger stops while the failing call is still on the
    // stack.
    if (::IsDebuggerPresent()) {
        ::DebugBreak();
    }
#endif
    std::fprintf(stderr, "%s(%d): invariant broken: %s (%s)\n", file, line, what, condition);
    std::abort();
}

} // namespace vz
