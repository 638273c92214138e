// The form as every runtime module sees it. Plug-in libraries are built separately from the
// runtime and call these operations through the virtual table, so the order of the virtual
// functions and their argument types are a binary interface: never reorder, insert or remove
// one, and keep the "reserved" slots.
//
// Conventions of the interface:
// - Texts are std::wstring (UTF-16 on Windows), passed by const reference and only read;
//   a text result is a new std::wstring, except the `const wchar_t*` results, which point
//   into storage of the form or the application that stays valid until that text is next
//   changed.
// - A "number text" is a decimal text read like wcstol(text, nullptr, 10): leading white
//   space and a sign are accepted, reading stops at the first non-digit, no digits gives 0.
// - bool arguments travel as a 32-bit value of which only the low byte counts.
// - Nothing throws across this interface; failures are false or empty results.
//
// The destructor is slot 0 (compilers of the GNU family give it two table entries, MSVC one;
// a plug-in must be built with the same compiler family as the runtime).
#pragma once

#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vz {

#ifdef _WIN32
using WindowHandle = HWND;
using InstanceHandle = HINSTANCE;
#else
// Portable builds (tests of code that only passes forms around) see opaque handles of the
// same size as the Windows ones.
struct WindowHandleTag;
struct InstanceHandleTag;
using WindowHandle = WindowHandleTag*;
using InstanceHandle = InstanceHandleTag*;
#endif

class FormInterface {
public:
    // Slot 0.
    virtual ~FormInterface() = default;

    // Slots 1-6: identity and windows.
    virtual std::int32_t getId() = 0;
    virtual WindowHandle getWindow() = 0;
    virtual InstanceHandle getInstance() = 0;
    // Transparent form: the player window; otherwise the player's inner window.
    virtual WindowHandle getPlayerWindow() = 0;
    virtual bool isTopmost() = 0;
    // The title from the form record at creation (not the current caption).
    virtual const wchar_t* getInitialTitle() = 0;

    // Slots 7-17.
    virtual void setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& maskPath) = 0;
    virtual void callMovieFunction(const std::wstring& functionName, const std::wstring& arguments,
                                   const std::wstring& delimiter) = 0;
    // Calls slot 8 through the table with the same arguments.
    virtual void forwardMovieCall(const std::wstring& functionName, const std::wstring& arguments,
                                  const std::wstring& delimiter) = 0;
    // The window's size limits (number texts), on from then on; a maximum below its minimum
    // counts as that minimum.
    virtual void setSizeLimits(const std::wstring& maxWidth, const std::wstring& maxHeight,
                               const std::wstring& minWidth, const std::wstring& minHeight) = 0;
    virtual void disableDropFiles() = 0;
    virtual void enableDropFiles() = 0;
    virtual void gotoFrame(const std::wstring& frame) = 0;
    virtual void gotoLabel(const std::wstring& label) = 0;
    virtual void hide() = 0;
    virtual void clearShape() = 0;
    virtual void reserved17(void* unused) = 0;

    // Slots 18-28.
    virtual void maximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void focus() = 0;
    virtual void setStatusText(const std::wstring& text) = 0;
    virtual void shake(const std::wstring& count) = 0;
    virtual void show() = 0;
    virtual void reserved25(void* unused) = 0;
    virtual void moveToMonitor(const std::wstring& index) = 0;
    virtual void setShape(const std::wstring& maskPath) = 0;
    // Shows the form modally; returns the modal result.
    virtual std::wstring showModal() = 0;

    // Slots 29-39.
    virtual void showStatusBar() = 0;
    virtual void startDrag() = 0;
    virtual void stopDrag() = 0;
    virtual void hideStatusBar() = 0;
    virtual std::int32_t getAlpha() = 0;
    virtual void setAlpha(const std::wstring& alpha) = 0;
    virtual void setBaseURL(const std::wstring& url) = 0;
    virtual void setBgColor(const std::wstring& color) = 0;
    virtual std::int32_t getHeight() = 0;
    virtual void setHeight(const std::wstring& height) = 0;
    // Always false.
    virtual bool isCreated() = 0;

    // Slots 40-51: caption, visibility, geometry (window rectangle, screen coordinates).
    virtual void setTitle(const std::wstring& title) = 0;
    virtual void setTitleUnicode(const std::wstring& title) = 0;
    // At most 2047 characters of the caption.
    virtual std::wstring getTitle() = 0;
    virtual bool isVisible() = 0;
    // Exactly "false" hides the form; any other text shows it.
    virtual void setVisible(const std::wstring& visible) = 0;
    virtual std::int32_t getWidth() = 0;
    virtual void setWidth(const std::wstring& width) = 0;
    // "max", "min" or "nor".
    virtual std::wstring getWindowState() = 0;
    virtual std::int32_t getX() = 0;
    virtual void setX(const std::wstring& x) = 0;
    virtual std::int32_t getY() = 0;
    virtual void setY(const std::wstring& y) = 0;

    // Slots 52-60.
    virtual void showMaxButton(bool show) = 0;
    virtual void showMinButton(bool show) = 0;
    virtual void showSysMenu(bool show) = 0;
    // A form other than the main form is hidden and unreachable at once; its player, its window
    // and the form itself go once no call into its player or out of it is under way. The main
    // form's close ends the application.
    virtual void close() = 0;
    // "standard", "sizeablestandard", "tool", "sizeabletool", "dialog" or "noborder".
    virtual void setStyle(const std::wstring& borderStyle) = 0;
    virtual void reserved57(void* unused) = 0;
    // "send", "drag" or "ignore".
    virtual void setLeftMouseButton(const std::wstring& mode) = 0;
    virtual void setMiddleMouseButton(const std::wstring& mode) = 0;
    virtual void setRightMouseButton(const std::wstring& mode) = 0;

    // Slots 61-68: the player.
    virtual void setMovieVariable(const std::wstring& name, const std::wstring& value) = 0;
    virtual bool setScaleMode(std::int32_t mode) = 0;
    virtual bool setAlignMode(std::int32_t mode) = 0;
    // Empty text when the player reports a failure.
    virtual std::wstring getMovieVariable(const std::wstring& name) = 0;
    virtual bool loadMovieIntoLevel(std::int32_t level, const std::wstring& url) = 0;
    virtual bool trySetBaseURL(const std::wstring& url) = 0;
    virtual bool trySetMovieVariable(const std::wstring& name, const std::wstring& value) = 0;
    virtual void enableExitHandler() = 0;

    // Slots 69-77: the form's main menu.
    virtual void addMenuSeparator(const std::wstring& menuName) = 0;
    virtual void addMenu(const std::wstring& menuName) = 0;
    virtual void addMenuItem(const std::wstring& menuName, const std::wstring& itemText) = 0;
    virtual void setMenuItemChecked(const std::wstring& menuName, const std::wstring& itemText,
                                    bool checked) = 0;
    virtual void setMenuItemEnabled(const std::wstring& menuName, const std::wstring& itemText,
                                    bool enabled) = 0;
    virtual void setMenuItemVisible(const std::wstring& menuName, const std::wstring& itemText,
                                    bool visible) = 0;
    virtual void removeMenu(const std::wstring& menuName) = 0;
    virtual void removeMenuItem(const std::wstring& menuName, const std::wstring& itemText) = 0;
    virtual void setMenuHandlerMode(const std::wstring& mode) = 0;

    // Slots 78-89: tray icon and tray menu.
    virtual void removeTrayIcon() = 0;
    virtual void addTrayMenuSeparator() = 0;
    virtual void addTrayMenuItem(const std::wstring& itemText) = 0;
    virtual void setTrayMenuItemChecked(const std::wstring& itemText, bool checked) = 0;
    virtual void setTrayMenuItemEnabled(const std::wstring& itemText, bool enabled) = 0;
    virtual void setTrayMenuItemVisible(const std::wstring& itemText, bool visible) = 0;
    virtual void removeTrayMenuItem(const std::wstring& itemText) = 0;
    virtual void setTrayIcon(const std::wstring& iconPath) = 0;
    virtual void showBalloon(const std::wstring& title, const std::wstring& text, const std::wstring& type,
                             std::int32_t timeoutMs, const std::wstring& clickFunction) = 0;
    virtual void showTrayIcon() = 0;
    virtual void setTrayMenuHandlerMode(const std::wstring& mode) = 0;
    virtual void setTrayIconHint(const std::wstring& hint) = 0;

    // Slots 90-98: context menu.
    virtual void disableContextMenu() = 0;
    virtual void enableContextMenu() = 0;
    virtual void addContextMenuSeparator() = 0;
    virtual void addContextMenuItem(const std::wstring& itemText) = 0;
    virtual void setContextMenuItemChecked(const std::wstring& itemText, bool checked) = 0;
    virtual void setContextMenuItemEnabled(const std::wstring& itemText, bool enabled) = 0;
    virtual void setContextMenuItemVisible(const std::wstring& itemText, bool visible) = 0;
    virtual void removeContextMenuItem(const std::wstring& itemText) = 0;
    virtual void setContextMenuHandlerMode(const std::wstring& mode) = 0;

    // Slots 99-102: application-wide menu modes.
    virtual const wchar_t* getAppTrayMenuMode() = 0;
    virtual void setAppTrayMenuMode(const std::wstring& mode) = 0;
    virtual const wchar_t* getAppContextMenuMode() = 0;
    virtual void setAppContextMenuMode(const std::wstring& mode) = 0;

    // Slots 103-106.
    virtual void setMouseMoveExits(bool exits) = 0;
    virtual void setKeyPressExits(bool exits) = 0;
    virtual bool invokeMovieCallback(const std::wstring& invokeText) = 0;
    virtual void setCallFunctionVariable(const std::wstring& functionName,
                                         const std::wstring& joinedArguments) = 0;

    // Data members, in this order (part of the binary interface too).
    // The movie talks over the direct ExternalInterface route.
    bool flash9Ready = false;
    // A transparent (windowless) form.
    bool transparent = false;
    // The form's name from its form record.
    std::wstring name;
    // How clicks on the form's main menu reach the movie.
    std::wstring mainMenuMode = L"function";

protected:
    FormInterface() = default;
    FormInterface(const FormInterface&) = delete;
    FormInterface& operator=(const FormInterface&) = delete;
};

// Number of operations after the destructor; the table is fixed at this size.
inline constexpr int kFormInterfaceSlotCount = 106;

} // namespace vz
