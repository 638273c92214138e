// Starts the engine process when nothing listens at its address. The command is the path in
// VZ_PLAYER_ENGINE_COMMAND, else the engine's start script in the source tree the control was
// built from, when that file exists. Under Wine a Unix path ("/usr/...") is mapped to the drive
// Wine shows it on, and CreateProcess runs a file that is no Windows program as a native
// program (a script with "#!" included): that is how a control in a Windows process starts the
// Linux engine. The process gets the control's environment (the engine reads its address
// there) and, for its standard handles, the file vzplayer-engine.log in the temporary folder, so
// it holds none of its starter's pipes (a Unix command runs through /bin/sh for its standard
// error: Wine would leave it the starter's).
#pragma once

#include <string>

namespace vz::player {

// The command that would be started, or empty when there is none.
std::wstring engineCommand();
// Starts it; false with the reason when it cannot be started.
bool startEngineProcess(const std::wstring& command, std::string& error);

} // namespace vz::player
