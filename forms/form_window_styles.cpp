/*
 * Turns form settings into a window's style and extended-style bits, and swaps the frame bits of
 * an existing pair. The first function works in layers (caption buttons, popup frame, border
 * style, window kind, start state), and since some layers assign the whole style instead of adding
 * to it, their order decides the result. The second changes frame bits alone, so other state in
 * the given styles survives.
 */
#include "forms/form_window_styles.h"

#include <cstddef>
#include <iterator>

namespace vz {

WindowStyles formWindowStyles(const FormSettings& settings) {
    constexpr DWORD kBorderless = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    WindowStyles s{WS_CLIPCHILDREN | WS_CAPTION, 0};
    if (settings.minimizeBox) {
        s.style |= WS_MINIMIZEBOX;
    }
    if (settings.maximizeBox) {
        s.style |= WS_MAXIMIZEBOX;
    }
    if (settings.systemMenu) {
        s.style |= WS_SYSMENU;
    }
    // An assignment, not an OR: the caption and box bits gathered so far are dropped, so
    // minimizeBox with popupFrame leaves no WS_MINIMIZEBOX.
    if (settings.popupFrame) {
        s.style = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU;
    }
    switch (settings.borderStyle) {
    case BorderStyle::SizeableStandard:
        s.style |= WS_THICKFRAME;
        break;
    case BorderStyle::Tool:
        s.exStyle = WS_EX_TOOLWINDOW;
        break;
    case BorderStyle::SizeableTool:
        s.style |= WS_THICKFRAME;
        s.exStyle = WS_EX_TOOLWINDOW;
        break;
    case BorderStyle::Dialog:
        s.style = settings.popupFrame ? (WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME)
                                      : (WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU);
        break;
    case BorderStyle::None:
        s.style = kBorderless;
        break;
    default:
        break;
    }
    if (settings.windowType == WindowType::Layered) {
        s.exStyle |= WS_EX_LAYERED;
    } else if (settings.windowType == WindowType::Shaped) {
        // Only the style is replaced; a Tool border's WS_EX_TOOLWINDOW stays.
        s.style = kBorderless;
    }
    // State and visibility come last because the whole-style assignments above would wipe them.
    if (settings.initialState == InitialState::Minimised) {
        s.style |= WS_MINIMIZE;
    } else if (settings.initialState == InitialState::Maximised) {
        s.style |= WS_MAXIMIZE;
    }
    if (settings.visibleAtStart) {
        s.style |= WS_VISIBLE;
    }
    return s;
}

WindowStyles withBorderStyle(WindowStyles current, BorderStyle border) {
    struct Frame {
        bool toolWindow;
        bool thickFrame;
        bool border;
        bool dialogFrame; // added when true, unchanged otherwise
    };
    // In the order of the border styles; any other is standard.
    static constexpr Frame kFrames[] = {
        {false, false, true, false}, {false, true, true, false}, {true, false, true, false},
        {true, true, true, false},   {false, false, true, true}, {false, false, false, false},
    };
    // A negative value would turn into a huge index and so also land on entry 0.
    const auto index = static_cast<std::size_t>(border);
    const Frame frame = index < std::size(kFrames) ? kFrames[index] : kFrames[0];
    auto set = [](DWORD& bits, DWORD bit, bool on) { bits = on ? (bits | bit) : (bits & ~bit); };
    set(current.exStyle, WS_EX_TOOLWINDOW, frame.toolWindow);
    set(current.style, WS_THICKFRAME, frame.thickFrame);
    set(current.style, WS_BORDER, frame.border);
    // WS_CAPTION is WS_BORDER plus WS_DLGFRAME, so clearing this bit for a standard border would
    // take the title bar away.
    if (frame.dialogFrame) {
        current.style |= WS_DLGFRAME;
    }
    return current;
}

} // namespace vz
