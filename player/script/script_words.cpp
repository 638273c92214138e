/*
 * Strict reading of the decimal numbers in a script, and the test that tells waiting commands from
 * the others.
 */
#include "player/script/script_words.h"

namespace vz::player {

std::optional<int64_t> parseScriptInteger(std::string_view s, int64_t min, int64_t max) {
    // Twelve characters at most keep the value far below the int64_t limit, so the loop cannot
    // overflow.
    if (s.empty() || s.size() > 12) {
        return std::nullopt;
    }
    bool negative = false;
    if (s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
        if (s.empty()) {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        value = -value;
    }
    if (value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

bool isWaitCommand(Op op) {
    return op == Op::WaitMs || op == Op::WaitFrames || op == Op::WaitVar || op == Op::WaitCall;
}

} // namespace vz::player
