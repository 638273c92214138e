// The `vzswf` command line, as a function so tests can run it in-process.
//   vzswf -o OUT.swf [--version N] [--size WxH] [--fps F] [--frames N] [--background RRGGBB]
//         [--label FRAME:NAME ...] [--compress | --lzma] [--script FILE] [--binary-id N]
//   vzswf info FILE.swf
//   vzswf convert FILE.swf -o OUT.swf [--compress | --lzma]
// Exit codes: 0 success, 1 a file could not be read, parsed or written, 2 bad arguments.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace vz::swf {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `args` excludes the program name. Normal output goes to `out`, the one-line messages to `err`.
int runVzswf(std::span<const std::string> args, std::ostream& out, std::ostream& err) noexcept;

} // namespace vz::swf
