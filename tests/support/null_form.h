// A form whose every operation does nothing and answers the empty value of its type. Test fakes
// derive from it and override only the operations they record, so a new slot of the form
// interface is added here once rather than in every fake.
#pragma once

#include "sdk/form_interface.h"

#include <cstdint>
#include <string>

namespace vz::test {

// Keeps no state, so the operations are independent: no setter changes what a getter answers, and
// no call order matters. A fake that needs a value to survive a round trip must override both
// halves, because setTitle followed by getTitle still gives an empty string here. The override
// keyword on each operation makes the compiler reject an entry whose signature no longer matches
// the interface.
class NullForm : public FormInterface {
public:
    std::int32_t getId() override { return 0; }
    // Null here and in the two other handle getters, so code under test that needs a real window
    // or instance must be given a fake that overrides them.
    WindowHandle getWindow() override { return nullptr; }
    InstanceHandle getInstance() override { return nullptr; }
    WindowHandle getPlayerWindow() override { return nullptr; }
    bool isTopmost() override { return false; }
    // The literal has static storage, so the pointer is non-null and outlives the form. An
    // override must keep its text alive too, for instance in a member; c_str() of a local string
    // would dangle on return.
    const wchar_t* getInitialTitle() override { return L""; }
    // The strings arrive by reference and may be temporaries of the caller, so a recording
    // override has to copy them rather than keep their addresses.
    void setShapeAt(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void callMovieFunction(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void forwardMovieCall(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void setSizeLimits(const std::wstring&, const std::wstring&, const std::wstring&,
                       const std::wstring&) override {}
    void disableDropFiles() override {}
    void enableDropFiles() override {}
    void gotoFrame(const std::wstring&) override {}
    void gotoLabel(const std::wstring&) override {}
    void hide() override {}
    void clearShape() override {}
    // The number is the operation's one-based place in this list: getId is 1, clearShape 16, this
    // one 17. The same count gives reserved25 and reserved57, which helps to spot an entry that
    // was skipped or moved.
    void reserved17(void*) override {}
    void maximize() override {}
    void minimize() override {}
    void restore() override {}
    void focus() override {}
    void setStatusText(const std::wstring&) override {}
    void shake(const std::wstring&) override {}
    void show() override {}
    void reserved25(void*) override {}
    void moveToMonitor(const std::wstring&) override {}
    void setShape(const std::wstring&) override {}
    // Returns at once with an empty result instead of blocking, so a test that reaches it does not
    // hang.
    std::wstring showModal() override { return {}; }
    void showStatusBar() override {}
    void startDrag() override {}
    void stopDrag() override {}
    void hideStatusBar() override {}
    // Setters take text while getters give integers: after setAlpha(L"128") this still answers 0,
    // not 128.
    std::int32_t getAlpha() override { return 0; }
    void setAlpha(const std::wstring&) override {}
    void setBaseURL(const std::wstring&) override {}
    void setBgColor(const std::wstring&) override {}
    // Zero, as is getWidth, so code that divides by the form's size needs a fake with real
    // dimensions.
    std::int32_t getHeight() override { return 0; }
    void setHeight(const std::wstring&) override {}
    bool isCreated() override { return false; }
    void setTitle(const std::wstring&) override {}
    void setTitleUnicode(const std::wstring&) override {}
    // Returned by value, so unlike getInitialTitle an override may build the text locally.
    std::wstring getTitle() override { return {}; }
    bool isVisible() override { return false; }
    void setVisible(const std::wstring&) override {}
    std::int32_t getWidth() override { return 0; }
    void setWidth(const std::wstring&) override {}
    std::wstring getWindowState() override { return {}; }
    std::int32_t getX() override { return 0; }
    void setX(const std::wstring&) override {}
    std::int32_t getY() override { return 0; }
    void setY(const std::wstring&) override {}
    void showMaxButton(bool) override {}
    void showMinButton(bool) override {}
    void showSysMenu(bool) override {}
    void close() override {}
    void setStyle(const std::wstring&) override {}
    void reserved57(void*) override {}
    void setLeftMouseButton(const std::wstring&) override {}
    void setMiddleMouseButton(const std::wstring&) override {}
    void setRightMouseButton(const std::wstring&) override {}
    void setMovieVariable(const std::wstring&, const std::wstring&) override {}
    // A caller that checks the answer gets false whatever mode it passes; override this to reach
    // its other branch.
    bool setScaleMode(std::int32_t) override { return false; }
    bool setAlignMode(std::int32_t) override { return false; }
    std::wstring getMovieVariable(const std::wstring&) override { return {}; }
    bool loadMovieIntoLevel(std::int32_t, const std::wstring&) override { return false; }
    // Neither this nor setBaseURL calls the other, so a fake that records only one misses calls
    // made through the other. The same holds for trySetMovieVariable and setMovieVariable.
    bool trySetBaseURL(const std::wstring&) override { return false; }
    bool trySetMovieVariable(const std::wstring&, const std::wstring&) override { return false; }
    void enableExitHandler() override {}
    void addMenuSeparator(const std::wstring&) override {}
    void addMenu(const std::wstring&) override {}
    void addMenuItem(const std::wstring&, const std::wstring&) override {}
    void setMenuItemChecked(const std::wstring&, const std::wstring&, bool) override {}
    void setMenuItemEnabled(const std::wstring&, const std::wstring&, bool) override {}
    void setMenuItemVisible(const std::wstring&, const std::wstring&, bool) override {}
    void removeMenu(const std::wstring&) override {}
    void removeMenuItem(const std::wstring&, const std::wstring&) override {}
    void setMenuHandlerMode(const std::wstring&) override {}
    void removeTrayIcon() override {}
    void addTrayMenuSeparator() override {}
    void addTrayMenuItem(const std::wstring&) override {}
    void setTrayMenuItemChecked(const std::wstring&, bool) override {}
    void setTrayMenuItemEnabled(const std::wstring&, bool) override {}
    void setTrayMenuItemVisible(const std::wstring&, bool) override {}
    void removeTrayMenuItem(const std::wstring&) override {}
    void setTrayIcon(const std::wstring&) override {}
    void showBalloon(const std::wstring&, const std::wstring&, const std::wstring&, std::int32_t,
                     const std::wstring&) override {}
    void showTrayIcon() override {}
    void setTrayMenuHandlerMode(const std::wstring&) override {}
    void setTrayIconHint(const std::wstring&) override {}
    void disableContextMenu() override {}
    void enableContextMenu() override {}
    void addContextMenuSeparator() override {}
    void addContextMenuItem(const std::wstring&) override {}
    void setContextMenuItemChecked(const std::wstring&, bool) override {}
    void setContextMenuItemEnabled(const std::wstring&, bool) override {}
    void setContextMenuItemVisible(const std::wstring&, bool) override {}
    void removeContextMenuItem(const std::wstring&) override {}
    void setContextMenuHandlerMode(const std::wstring&) override {}
    // Stays empty even after setAppTrayMenuMode, and an override has the same pointer lifetime
    // duty as getInitialTitle.
    const wchar_t* getAppTrayMenuMode() override { return L""; }
    void setAppTrayMenuMode(const std::wstring&) override {}
    const wchar_t* getAppContextMenuMode() override { return L""; }
    void setAppContextMenuMode(const std::wstring&) override {}
    void setMouseMoveExits(bool) override {}
    void setKeyPressExits(bool) override {}
    // False for every request, and the request text is not parsed, so malformed input gets the
    // same answer.
    bool invokeMovieCallback(const std::wstring&) override { return false; }
    void setCallFunctionVariable(const std::wstring&, const std::wstring&) override {}
};

} // namespace vz::test
