// as2c: build-time compiler of the bridge movie's script.
//   as2c SOURCE.as -o OUT.bin     writes the DoAction body (actions and End)
//   as2c SOURCE.as --disasm       prints the listing instead
// Exit code 0 on success, 1 on a compile error (printed as file:line:column: error: ...),
// 2 on a usage or file error. A failed run leaves no output file behind.
#include "as2c.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    std::string input, output;
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (a == "--disasm") {
            listing = true;
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            input = a;
        } else {
            std::cerr << "usage: as2c SOURCE.as (-o OUT.bin | --disasm)\n";
            return 2;
        }
    }
    if (input.empty() || (output.empty() && !listing)) {
        std::cerr << "usage: as2c SOURCE.as (-o OUT.bin | --disasm)\n";
        return 2;
    }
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
    if (!output.empty()) {
        // Written to a temporary name and renamed, so a failed write never leaves a file that looks complete.
        std::string tmp = output + ".part";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(r.actions.data()),
                      static_cast<std::streamsize>(r.actions.size()));
            out.close();
            if (!out) {
                std::remove(tmp.c_str());
                std::cerr << output << ": error: cannot write the file\n";
                return 2;
            }
        }
        std::remove(output.c_str());
        if (std::rename(tmp.c_str(), output.c_str()) != 0) {
            std::remove(tmp.c_str());
            std::cerr << output << ": error: cannot write the file\n";
            return 2;
        }
    }
    return 0;
}
