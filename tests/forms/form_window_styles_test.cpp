// The form window's styles from its settings, and a border style change, as pure functions.
#include "forms/form_window_styles.h"

#include <gtest/gtest.h>

namespace vz {
namespace {

// Catches a kind or a start state that loses the frame's bits or adds the wrong ones, an unknown
// stored border that makes anything but the standard frame, and caption buttons that a popup
// frame keeps.
TEST(FormWindowStylesTest, SettingsGiveTheWindowStyles) {
    // WS_CAPTION is two bits, WS_BORDER (0x00800000) and WS_DLGFRAME (0x00400000), so a row that
    // expects kCaption requires both.
    constexpr DWORD kCaption = WS_CLIPCHILDREN | WS_CAPTION;
    // WS_SYSMENU belongs to this frame itself: the loop leaves systemMenu at its default, and the
    // captioned rows expect no such bit.
    constexpr DWORD kBorderless = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU;
    struct Case {
        const char* what;
        BorderStyle border;
        bool popupFrame;
        WindowType type;
        InitialState state;
        bool visible;
        WindowStyles expected;
    };
    // A shaped window overrides the border's frame: its sizeable row expects no WS_THICKFRAME, yet
    // Tool still contributes WS_EX_TOOLWINDOW. The dialog row differs from the other popup frame,
    // with WS_DLGFRAME in place of WS_BORDER and no WS_SYSMENU.
    const Case cases[] = {
        {"standard",
         BorderStyle::Standard,
         false,
         WindowType::Normal,
         InitialState::Normal,
         false,
         {kCaption | WS_MINIMIZEBOX, 0}},
        {"unknown border",
         static_cast<BorderStyle>(9),
         false,
         WindowType::Normal,
         InitialState::Normal,
         false,
         {kCaption | WS_MINIMIZEBOX, 0}},
        {"popup frame drops the buttons",
         BorderStyle::Standard,
         true,
         WindowType::Normal,
         InitialState::Normal,
         false,
         {WS_POPUP | WS_CLIPCHILDREN | WS_BORDER | WS_SYSMENU, 0}},
        {"layered sizeable tool",
         BorderStyle::SizeableTool,
         false,
         WindowType::Layered,
         InitialState::Normal,
         false,
         {kCaption | WS_MINIMIZEBOX | WS_THICKFRAME, WS_EX_TOOLWINDOW | WS_EX_LAYERED}},
        {"shaped has no frame",
         BorderStyle::SizeableStandard,
         false,
         WindowType::Shaped,
         InitialState::Normal,
         false,
         {kBorderless, 0}},
        {"shaped tool keeps no taskbar button",
         BorderStyle::Tool,
         false,
         WindowType::Shaped,
         InitialState::Normal,
         false,
         {kBorderless, WS_EX_TOOLWINDOW}},
        {"minimised, visible",
         BorderStyle::None,
         false,
         WindowType::Normal,
         InitialState::Minimised,
         true,
         {kBorderless | WS_MINIMIZE | WS_VISIBLE, 0}},
        {"maximised dialog",
         BorderStyle::Dialog,
         true,
         WindowType::Normal,
         InitialState::Maximised,
         false,
         {WS_POPUP | WS_CLIPCHILDREN | WS_DLGFRAME | WS_MAXIMIZE, 0}},
        {"unknown start state",
         BorderStyle::Standard,
         false,
         WindowType::Normal,
         static_cast<InitialState>(4),
         true,
         {kCaption | WS_MINIMIZEBOX | WS_VISIBLE, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FormSettings s;
        // Set for every row, so the popup and borderless rows, which expect no WS_MINIMIZEBOX,
        // prove that the frame kind drops it.
        s.minimizeBox = true;
        s.borderStyle = c.border;
        s.popupFrame = c.popupFrame;
        s.windowType = c.type;
        s.initialState = c.state;
        s.visibleAtStart = c.visible;
        const WindowStyles styles = formWindowStyles(s);
        // The whole word is compared without a mask, so a surplus bit fails as surely as a lost
        // one.
        EXPECT_EQ(styles.style, c.expected.style);
        EXPECT_EQ(styles.exStyle, c.expected.exStyle);
    }
}

// Catches a border change that touches bits other than the frame's, keeps a tool window's or a
// sizing border's bit it should drop, or takes a dialog frame away.
TEST(FormWindowStylesTest, BorderStyleChangeSetsOnlyTheFrameBits) {
    // The start holds every frame bit the table looks at, so a row passes only if the bits its
    // border lacks are cleared. WS_EX_LAYERED, WS_VISIBLE and WS_MINIMIZEBOX are there to show
    // that unrelated bits survive.
    const WindowStyles start{WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX,
                             WS_EX_TOOLWINDOW | WS_EX_LAYERED};
    // WS_DLGFRAME counts as kept because it came in with WS_CAPTION and no border change clears
    // it.
    constexpr DWORD kKept = WS_VISIBLE | WS_MINIMIZEBOX | WS_DLGFRAME;
    struct Case {
        BorderStyle border;
        DWORD style;
        DWORD exStyle;
    };
    // For Tool, only WS_THICKFRAME goes and both extended bits stay. For None, WS_BORDER and
    // WS_THICKFRAME go, which leaves half of WS_CAPTION, the WS_DLGFRAME bit.
    const Case cases[] = {
        {BorderStyle::Standard, kKept | WS_BORDER, WS_EX_LAYERED},
        {BorderStyle::SizeableStandard, kKept | WS_BORDER | WS_THICKFRAME, WS_EX_LAYERED},
        {BorderStyle::Tool, kKept | WS_BORDER, WS_EX_LAYERED | WS_EX_TOOLWINDOW},
        {BorderStyle::SizeableTool, kKept | WS_BORDER | WS_THICKFRAME, WS_EX_LAYERED | WS_EX_TOOLWINDOW},
        {BorderStyle::Dialog, kKept | WS_BORDER, WS_EX_LAYERED},
        {BorderStyle::None, WS_VISIBLE | WS_MINIMIZEBOX | WS_DLGFRAME, WS_EX_LAYERED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.border));
        const WindowStyles changed = withBorderStyle(start, c.border);
        EXPECT_EQ(changed.style, c.style);
        EXPECT_EQ(changed.exStyle, c.exStyle);
    }
    // The table cannot show Dialog adding WS_DLGFRAME, since its start already has that bit. This
    // start has no frame bits, so both WS_BORDER and WS_DLGFRAME must come from the change, while
    // WS_POPUP and WS_SYSMENU stay.
    const WindowStyles popup{WS_POPUP | WS_SYSMENU, 0};
    EXPECT_EQ(withBorderStyle(popup, BorderStyle::Dialog).style,
              WS_POPUP | WS_SYSMENU | WS_BORDER | WS_DLGFRAME);
}

} // namespace
} // namespace vz
