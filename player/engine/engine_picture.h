// The latest picture the engine sent for one player (its "frame" event), kept in a 32-bit
// top-down DIB section of premultiplied BGRA, and painted unscaled: the engine renders the
// player at its own size, so the picture's pixel (x, y) is the player's client pixel (x, y).
#pragma once

#include <windows.h>

#include "platform/dib_section.h"
#include "player/engine/json_reader.h"

#include <cstdint>
#include <string>

namespace vz::player {

class EnginePicture {
public:
    // Takes the picture of a frame event. On a malformed one (bad size, format or bytes) the
    // picture kept so far stays and `error` says why.
    bool take(const JsonObject& frame, std::string& error);

    bool empty() const { return !section_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The premultiplied BGRA pixel at (x, y); 0 outside the picture.
    uint32_t pixel(int x, int y) const;

    // Paints the picture with its top-left corner at `bounds`' top-left, clipped to `bounds`;
    // returns the part it covered (empty when there is no picture). Into a DC that has a 32-bit
    // DIB section selected the pixels, alpha included, are written straight into its bits (the
    // layered drawing of a transparent form); on any other DC they are copied opaque.
    RECT paint(HDC dc, const RECT& bounds) const;

    static constexpr int kMaxSide = 16384;

private:
    DibSection section_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace vz::player
