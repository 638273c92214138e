// Start-up benchmark, the Windows half: packs the two projects the benchmark starts and prints
// their sizes. tests/app/startup_bench.py runs it, then starts each program under Wine as a
// child of its own and reads the whole process's CPU time and peak memory when it ends (a
// Windows program under Wine cannot read those of another process). The projects:
// - a small one whose movie quits at its first frame;
// - the same whose movie is 64 MiB larger (binary data, as images and sounds make a movie large):
//   the runtime hands the whole movie to the player, which reads it;
// - the same carrying a library file of 64 MiB, which start-up reads with the settings but
//   nothing extracts.
// All are packed onto the shipped runtime.
//   app_startup_bench.exe DIRECTORY   (writes small.exe, large.exe and library.exe there)
#include "tests/support/test_project.h"

#include <cstdio>
#include <filesystem>
#include <string>

using namespace vz::test;
namespace fs = std::filesystem;

namespace {

fs::path shippedRuntime() {
    std::wstring path = L"Z:";
    for (const char c : std::string(VZ_SHIPPED_RUNTIME_EXE)) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return fs::path(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: app_startup_bench.exe DIRECTORY\n");
        return 2;
    }
    // The driver passes an ASCII path (Z:\...).
    const fs::path directory(argv[1]);
    const Bytes runtime = vz::readWholeFile(shippedRuntime()).value_or(Bytes());
    if (runtime.empty()) {
        std::printf("cannot read the shipped runtime\n");
        return 2;
    }
    std::error_code error;
    fs::create_directories(directory, error);
    // The movie quits at its first frame: the process then ends by itself.
    const std::string quitScript = "pelk pelk.flash9ready 000000\nquit 0\n";
    constexpr std::size_t kLargePayload = std::size_t{64} << 20;
    auto pack = [&](const wchar_t* name, const Bytes& movie, Bytes libraryFile = {}) -> std::size_t {
        vz::container::ProjectSettings settings = testProject();
        settings.forms[0].movie = vz::container::scrambleMovie(movie);
        if (!libraryFile.empty()) {
            settings.libraryFiles[L"payload.bin"] = vz::container::makeBlob(libraryFile);
        }
        const Bytes packed = withContainer(runtime, settings);
        return vz::writeWholeFile(directory / name, packed) ? packed.size() : 0;
    };
    const std::size_t small = pack(L"small.exe", projectMovie(9, quitScript));
    // The payload is a binary data tag of the movie: the player reads it with the movie.
    const std::size_t large =
        pack(L"large.exe", projectMovie(9, quitScript, Bytes(kLargePayload, std::uint8_t{0x78})));
    const std::size_t library =
        pack(L"library.exe", projectMovie(9, quitScript), Bytes(kLargePayload, std::uint8_t{0x5A}));
    if (small == 0 || large == 0 || library == 0) {
        std::printf("cannot write the projects into the directory\n");
        return 1;
    }
    std::printf("runtime %zu\nsmall %zu\nlarge %zu\nlibrary %zu\n", runtime.size(), small, large, library);
    return 0;
}
