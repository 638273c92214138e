// vzpack entry point: the arguments as UTF-8, the packer's own path for the default runtime.
#include "tools/vzpack/vzpack.h"

#include "platform/text_conversion.h"

#include <iostream>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>

int wmain(int argc, wchar_t** argv) {
    // Binary stdout: the JSON is UTF-8 and must not get CR LF line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(vz::wideToUtf8(argv[i]));
    }
    std::wstring self(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    self.resize(n);
    return vz::vzpack::run(args, std::filesystem::path(self), std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        self = std::filesystem::path(argv[0]);
    }
    return vz::vzpack::run(args, self, std::cout, std::cerr);
}
#endif
