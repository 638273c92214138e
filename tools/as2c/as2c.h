// as2c: compiles the ActionScript 2 subset used by the bridge movie into AVM1 actions.
// Portable; used by the build-time command line tool and by the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vz::as2c {

struct CompileResult {
    bool ok = false;
    // The body of one DoAction tag: a constant pool, the program's actions and the End action.
    std::vector<uint8_t> actions;
    // On failure: "file:line:column: error: message" (line and column 1-based).
    std::string error;
};

// Compiles a whole program. Never throws; every failure is reported in the result.
CompileResult compile(std::string_view source, std::string_view fileName);

// One line per action, with constant-pool strings resolved and jump targets as byte offsets.
// A malformed action list ends the text with a line starting "error:".
std::string disassemble(std::span<const uint8_t> actions);

} // namespace vz::as2c
