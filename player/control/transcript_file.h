// Appends transcript lines to the file named by VZ_PLAYER_TRANSCRIPT (nothing when unset).
// Each line is written with one WriteFile on a handle opened for appending, so it reaches the
// file at once (a killed process loses nothing written) and lines of several players or
// processes sharing the file never interleave within a line.
#pragma once

#include "platform/win_handles.h"

#include <string>

namespace vz::player {

class TranscriptFile {
public:
    // Reads the environment variable now: a control created after it changed uses the new file.
    TranscriptFile();
    bool enabled() const { return file_.valid(); }
    // `json` is one object without newline; the player id is added as field "player".
    void write(const std::string& json, unsigned playerId);

private:
    UniqueFile file_;
};

} // namespace vz::player
