// The runtime's diagnostic traces and its debug-only invariant check.
//
// Traces go to the debugger output and only while a debugger is attached: writing there costs
// tens of microseconds even with nobody listening, so with no debugger nothing is formatted or
// written at all. A failure trace names the source file and line, the step that failed and the
// system's own text for the error code:
//     app/runtime_app.cpp(143): start-up: load the player control failed: The system cannot
//     find the file specified. (2)
//
// VZ_INVARIANT(condition, "what must hold") stops a debug build at once with that message when
// the condition is false; release builds compile it away (the condition is not evaluated).
//
// Portable header: on other systems the traces go nowhere and a broken invariant is reported on
// the standard error stream.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

// True when something reads the traces (on Windows: a debugger is attached).
bool tracing() noexcept;

// One line of diagnostic text as it is (a newline is added when it has none).
void traceText(std::wstring_view text) noexcept;

// "file(line): step failed: <system text> (code)". `error` is a Win32 error code (GetLastError),
// or an errno value on other systems; 0 leaves the reason out.
void traceFailure(const char* file, int line, std::wstring_view step, std::uint32_t error) noexcept;
// The same for an HRESULT.
void traceFailedResult(const char* file, int line, std::wstring_view step, std::int32_t hresult) noexcept;

// The text a failure trace writes, without its newline (the traces' format, for their tests).
std::wstring failureText(const char* file, int line, std::wstring_view step, std::uint32_t code,
                         bool isHresult);

// The calling thread's last system error (GetLastError, or errno elsewhere).
std::uint32_t lastSystemError() noexcept;

// Reports the broken invariant and stops the process (debug builds only reach this).
[[noreturn]] void invariantFailed(const char* file, int line, const char* condition,
                                  const char* what) noexcept;

} // namespace vz

// The last error is taken before anything else can change it.
#define VZ_TRACE_LAST_ERROR(step) ::vz::traceFailure(__FILE__, __LINE__, (step), ::vz::lastSystemError())
#define VZ_TRACE_ERROR(step, error)                                                                          \
    ::vz::traceFailure(__FILE__, __LINE__, (step), static_cast<std::uint32_t>(error))
#define VZ_TRACE_HRESULT(step, hr)                                                                           \
    ::vz::traceFailedResult(__FILE__, __LINE__, (step), static_cast<std::int32_t>(hr))

#ifdef NDEBUG
#define VZ_INVARIANT(condition, what) static_cast<void>(0)
#else
#define VZ_INVARIANT(condition, what)                                                                        \
    ((condition) ? static_cast<void>(0) : ::vz::invariantFailed(__FILE__, __LINE__, #condition, (what)))
#endif
