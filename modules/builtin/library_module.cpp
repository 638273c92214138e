/*
 * Hands out the files embedded in the project, as files on disk or as text for the calling movie.
 * The writing commands work out a target path and end in extractLibraryFile, which passes the job
 * to the BuiltinHost; extractToVar fetches the bytes from the host instead. The ExecPath commands
 * write into the process's current directory. Writing commands answer empty text whether or not a
 * file was written.
 */
#include "modules/builtin/library_module.h"

#include "modules/builtin/builtin_host.h"
#include "modules/builtin/builtin_method.h"

#include <windows.h>

namespace vz {

using builtin::Arguments;

namespace builtin {

// An empty folder would become a lone backslash, the root of the current drive, so callers turn
// empty folders away first. Only a backslash counts as an ending.
std::wstring withTrailingBackslash(const std::wstring& folder) {
    if (!folder.empty() && folder.back() == L'\\') {
        return folder;
    }
    return folder + L"\\";
}

// No code page or UTF-8 decoding takes place: the bytes 65, 200, 0, 66 give two characters with
// the values 65 and 200.
std::wstring bytesAsText(const std::vector<std::uint8_t>& bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (std::uint8_t byte : bytes) {
        if (byte == 0) {
            break;
        }
        text.push_back(static_cast<wchar_t>(byte));
    }
    return text;
}

bool extractLibraryFile(const std::wstring& name, const std::wstring& path) {
    BuiltinHost* host = builtinHost();
    if (!host || name.empty() || path.empty()) {
        return false;
    }
    return host->writeLibraryFile(name, path);
}

} // namespace builtin

namespace {

// The process's current directory; empty when it cannot be read.
std::wstring currentFolder() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) {
        return {};
    }
    std::wstring folder(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, folder.data());
    // A length of needed or more means the directory changed to a longer one between the calls;
    // the buffer then holds no usable path.
    if (length == 0 || length >= needed) {
        return {};
    }
    folder.resize(length);
    return folder;
}

void extractAllInto(const std::wstring& folder) {
    BuiltinHost* host = builtinHost();
    // The empty check also covers extractAllToExecPath when the current directory cannot be read.
    if (!host || folder.empty()) {
        return;
    }
    const std::wstring prefix = builtin::withTrailingBackslash(folder);
    // One file that cannot be written does not stop the others.
    for (const std::wstring& name : host->libraryFileNames()) {
        builtin::extractLibraryFile(name, prefix + name);
    }
}

} // namespace

LibraryModule::LibraryModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Application.Library") {}

LibraryModule& LibraryModule::instance() {
    static LibraryModule module;
    return module;
}

bool LibraryModule::registerMethods() {
    using Command = std::wstring (LibraryModule::*)(FormInterface&, const Arguments&);
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"extractAllToDir", &LibraryModule::extractAllToDir},
        {L"extractAllToExecPath", &LibraryModule::extractAllToExecPath},
        {L"extractToExecPath", &LibraryModule::extractToExecPath},
        {L"extractToFile", &LibraryModule::extractToFile},
        {L"extractToVar", &LibraryModule::extractToVar},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

std::wstring LibraryModule::extractToFile(FormInterface&, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        builtin::extractLibraryFile(arguments[0], arguments[1]);
    }
    return {};
}

std::wstring LibraryModule::extractToExecPath(FormInterface&, const Arguments& arguments) {
    // The target name is checked here because extractLibraryFile would not notice it missing: with
    // the folder put in front, the path is no longer empty.
    if (arguments.size() < 2 || arguments[0].empty() || arguments[1].empty()) {
        return {};
    }
    const std::wstring folder = currentFolder();
    if (folder.empty()) {
        return {};
    }
    builtin::extractLibraryFile(arguments[0], builtin::withTrailingBackslash(folder) + arguments[1]);
    return {};
}

std::wstring LibraryModule::extractAllToDir(FormInterface&, const Arguments& arguments) {
    if (!arguments.empty() && !arguments[0].empty()) {
        extractAllInto(arguments[0]);
    }
    return {};
}

std::wstring LibraryModule::extractAllToExecPath(FormInterface&, const Arguments&) {
    extractAllInto(currentFolder());
    return {};
}

std::wstring LibraryModule::extractToVar(FormInterface&, const Arguments& arguments) {
    if (arguments.empty()) {
        return {};
    }
    BuiltinHost* host = builtinHost();
    std::wstring text;
    if (host && !arguments[0].empty()) {
        if (const auto bytes = host->libraryFile(arguments[0])) {
            text = builtin::bytesAsText(*bytes);
        }
    }
    // An empty name, an unknown file or an absent host still answers a quoted empty text, unlike a
    // call without arguments, which answers nothing at all.
    return builtin::quoted(text);
}

} // namespace vz
