// A one-script movie around compiled actions, in the layout of the bridge movie: SWF 8, FWS,
// 550 x 400 pixels, 12 fps, two frames, white; ScriptLimits, FileAttributes, SetBackgroundColor,
// one DoAction, a small DefineShape (character 1) placed at depth 1, two ShowFrame, End.
#pragma once

#include "swf/swf_writer.h"

#include <cstdint>
#include <span>

namespace vz::as2c {

swf::WriteResult buildScriptMovie(std::span<const uint8_t> actions);

// How often `needle` occurs in `bytes` (overlapping matches counted).
size_t countOccurrences(std::span<const uint8_t> bytes, std::string_view needle);

} // namespace vz::as2c
