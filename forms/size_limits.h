// A form's size limits (the size limits slot): the tracking sizes the window may be dragged to,
// and the correction of a size outside them that the form's size handling makes, once per change.
// Portable.
#pragma once

#include <optional>

namespace vz {

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

class SizeLimits {
public:
    // A maximum below its minimum is raised to it: no size could satisfy both, and the size
    // handling would move the window from one to the other for ever.
    void set(int maxWidth, int maxHeight, int minWidth, int minHeight) noexcept;
    bool on() const noexcept { return on_; }
    WindowSize minimum() const noexcept { return minimum_; }
    WindowSize maximum() const noexcept { return maximum_; }

    // The size a window of `size` is to be moved to; nothing when it is within the limits, when
    // there are none, or during a correction's own move (which takes the size as it comes: one
    // correction per change, so that a handler that resizes the window again cannot make the two
    // move it back and forth without end).
    std::optional<WindowSize> correctionFor(WindowSize size) const noexcept;
    // Brackets the correction's move.
    void setCorrecting(bool correcting) noexcept { correcting_ = correcting; }

private:
    bool on_ = false;
    bool correcting_ = false;
    WindowSize minimum_;
    WindowSize maximum_;
};

} // namespace vz
