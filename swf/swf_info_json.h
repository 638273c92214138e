// The JSON description of a parsed movie that `vzswf info` prints (layout in docs/swf-tools.md).
#pragma once

#include "swf/swf_reader.h"

#include <string>

namespace vz::swf {

// Label and tag names are written as JSON strings: control characters escaped, bytes that do not
// form valid UTF-8 as U+FFFD.
std::string movieInfoJson(const Movie& movie);

} // namespace vz::swf
