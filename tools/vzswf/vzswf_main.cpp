// vzswf: writes scripted test movies and prints what a movie holds (see docs/swf-tools.md).
#include "tools/vzswf/vzswf_cli.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "platform/win_handles.h"

namespace {

// Arguments as UTF-8, so file names and labels outside the ANSI code page survive.
std::vector<std::string> utf8Arguments() {
    std::vector<std::string> args;
    int count = 0;
    const vz::UniqueArgumentList argv(CommandLineToArgvW(GetCommandLineW(), &count));
    for (int i = 1; argv && i < count; ++i) {
        const wchar_t* wide = argv.get()[i];
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string text(bytes > 0 ? static_cast<std::size_t>(bytes) : 1u, '\0');
        if (bytes > 0) {
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
        }
        text.resize(text.size() - 1); // drop the terminator
        args.push_back(std::move(text));
    }
    return args;
}

} // namespace

int main() {
    const std::vector<std::string> args = utf8Arguments();
    return vz::swf::runVzswf(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vz::swf::runVzswf(args, std::cout, std::cerr);
}
#endif
