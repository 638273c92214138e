// The JSON description of a parsed movie that `vzswf info` prints (layout in docs/swf-tools.md).
#pragma once

#include "swf_reader.h"

#include <string>
#include <string_view>

namespace vz::swf {

std::string movieInfoJson(const Movie& movie);

// A JSON string literal (quotes included) for bytes that should be UTF-8: control characters are
// escaped, and bytes that do not form valid UTF-8 become U+FFFD.
std::string jsonString(std::string_view bytes);

} // namespace vz::swf
