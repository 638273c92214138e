// Running another program and waiting for it: makensis and osslsigncode for the installer and
// signing, Wine or the application itself for `vzpack run`. Portable: fork and exec on POSIX
// systems, CreateProcess on Windows.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vz::vzpack {

struct ChildOptions {
    // Standard output and error go to ChildOutcome::output instead of the caller's own.
    bool captureOutput = false;
    // Where the program starts; empty: the caller's current folder.
    std::filesystem::path workingDirectory;
    // How long it may run before it is ended (with the programs it started); zero: as long as it
    // likes (the application `vzpack run` starts is the user's to end).
    std::chrono::milliseconds timeout{0};
};

struct ChildOutcome {
    bool started = false;  // false: it could not be started, `why` says why
    bool timedOut = false; // it ran past the timeout and was ended
    int exitCode = -1;     // a program ended by a signal gives 128 + the signal, as shells do
    std::string output;
    std::string why;
};

// Runs `program` (a path) with `args` (UTF-8, passed as they are) and waits for its end.
ChildOutcome runChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ChildOptions& options = {});

// The first `name` (on Windows also `name`.exe) in the folders of PATH, or nothing.
std::optional<std::filesystem::path> findOnPath(const std::string& name);

// The command line Windows programs split back into `args` (the rules of CommandLineToArgvW and
// the C runtime): an argument with blanks or quotes is quoted, backslashes before a quote doubled.
std::wstring windowsCommandLine(const std::wstring& program, const std::vector<std::wstring>& args);

} // namespace vz::vzpack
