// Pieces the script parser and the runner share.
#pragma once

#include "player/script/player_script.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vz::player {

// A decimal integer written as an optional minus sign and at most 12 characters in all, within
// [min, max]; nothing for any other text.
std::optional<int64_t> parseScriptInteger(std::string_view text, int64_t min, int64_t max);

// The commands that make the script wait (for time, frames, a variable or a call).
bool isWaitCommand(Op op);

} // namespace vz::player
