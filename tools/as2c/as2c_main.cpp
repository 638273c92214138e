// as2c: build-time compiler of the bridge movie's script.
//   as2c SOURCE.as -o OUT.bin            writes the DoAction body (actions and End)
//   as2c SOURCE.as --swf OUT.swf         writes a one-script movie (the bridge movie's layout)
//        [--expect-once TEXT]            ... and fails unless TEXT occurs exactly once in it
//   as2c SOURCE.as --disasm              prints the listing
// Exit code 0 on success, 1 on a compile error (printed as file:line:column: error: ...),
// 2 on a usage or file error. Files are replaced atomically: a failed run leaves none behind.
#include "swf/file_output.h"
#include "tools/as2c/as2c.h"
#include "tools/as2c/as2c_movie.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: as2c SOURCE.as [-o OUT.bin] [--swf OUT.swf [--expect-once TEXT]] [--disasm]\n";
    return 2;
}

bool writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::string error;
    if (!vz::swf::writeFileAtomically(path, bytes, error)) {
        std::cerr << path << ": error: " << error << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output, movie, expectOnce;
    bool listing = false, haveExpect = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "--swf" && i + 1 < argc) {
            movie = argv[++i];
        } else if (a == "--expect-once" && i + 1 < argc) {
            expectOnce = argv[++i];
            haveExpect = true;
        } else if (a == "--disasm") {
            listing = true;
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            return usage();
        }
    }
    if (input.empty() || (output.empty() && movie.empty() && !listing) || (haveExpect && movie.empty()))
        return usage();
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << input << ": error: cannot read the file\n";
        return 2;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vz::as2c::CompileResult r = vz::as2c::compile(source, input);
    if (!r.ok) {
        std::cerr << r.error << "\n";
        return 1;
    }
    if (listing)
        std::cout << vz::as2c::disassemble(r.actions);
    if (!output.empty() && !writeFile(output, r.actions))
        return 2;
    if (!movie.empty()) {
        vz::swf::WriteResult w = vz::as2c::buildScriptMovie(r.actions);
        if (!w) {
            std::cerr << movie << ": error: " << w.error << "\n";
            return 2;
        }
        if (haveExpect) {
            size_t n = vz::as2c::countOccurrences(*w.bytes, expectOnce);
            if (n != 1) {
                std::cerr << movie << ": error: \"" << expectOnce << "\" occurs " << n
                          << " times in the movie; it must occur exactly once\n";
                return 1;
            }
        }
        if (!writeFile(movie, *w.bytes))
            return 2;
    }
    return 0;
}
