// Start-up of the plug-in libraries of a folder and of the command thread.
#include <windows.h>

#include <memory>

#include "modules/command_thread.h"
#include "modules/module_registry.h"
#include "platform/trace.h"

namespace vz {

namespace {

// The "*.pelkd" files of the folder (no directories), in the order the file system lists them.
std::vector<std::wstring> pluginFilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + L"\\*.pelkd";
    UniqueFindFile search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) {
        return names;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileW(search.get(), &found));
    return names;
}

} // namespace

bool ModuleRegistry::start(const std::wstring& folder) {
    if (folder.empty() || commandThreadRunning()) {
        return false;
    }
    const std::vector<std::wstring> names = pluginFilesIn(folder);
    if (names.empty()) {
        return false;
    }
    for (const std::wstring& name : names) {
        if (!loadPlugin(folder + L"\\" + name)) {
            VZ_TRACE_ERROR((L"plug-ins: load " + name).c_str(), 0);
            return false;
        }
    }
    auto thread = std::make_shared<CommandThread>();
    if (!thread->start(*this)) {
        return false;
    }
    setCommandThreadStopper([thread] { thread->stop(); });
    return true;
}

} // namespace vz
