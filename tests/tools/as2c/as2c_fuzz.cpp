// Any source text: the compiler gives actions or an error, never crashes or hangs, and what it
// gives always lists cleanly (every jump inside the code, every action well-formed).
#include "tools/as2c/as2c.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    auto r = vz::as2c::compile(source, "fuzz.as");
    if (r.ok == r.actions.empty())
        std::abort(); // success must give actions, failure none
    if (!r.ok && r.error.rfind("fuzz.as:", 0) != 0)
        std::abort(); // every error names the file
    if (r.ok) {
        // The listing reports damage on a line of its own starting "error:" (quoted strings never do).
        std::string text = vz::as2c::disassemble(r.actions);
        if (text.rfind("error:", 0) == 0 || text.find("\nerror:") != std::string::npos)
            std::abort(); // malformed output
    }
    // The listing of raw bytes must not crash either.
    vz::as2c::disassemble(std::span<const uint8_t>(data, size));
    return 0;
}
