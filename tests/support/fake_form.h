// The form for tests that need a FormInterface without windows or a player: every operation that
// acts is recorded (its name and its arguments as texts, in order) and every query answers from a
// field the test may set. Portable: builds natively as well as for Windows.
#pragma once

#include "sdk/form_interface.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vz::test {

// One recorded operation: its name and its arguments as texts (bool as "true"/"false").
struct Call {
    // The name given to record(), which is not always the method the caller used:
    // forwardMovieCall() shows up as callMovieFunction.
    std::wstring operation;
    // In parameter order, and empty for operations without parameters. The reserved operations
    // take a pointer that is not kept here, so their list is empty too.
    std::vector<std::wstring> arguments;
    // Compares the name and the whole argument list, so a test can hold one call or an entire
    // vector of calls against expected values. A differing number of arguments makes two calls
    // unequal.
    bool operator==(const Call&) const = default;
};

// How a test failure shows a call: operation(argument, ...), characters above 0x7E as '?'.
inline void PrintTo(const Call& call, std::ostream* out) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so the function has to stay in the
    // namespace of Call. This helper narrows one wchar_t at a time. The range check comes first
    // because the cast keeps the character only for printable ASCII; control characters such as a
    // line break also become '?', which keeps the output on one line.
    auto text = [&](const std::wstring& wide) {
        for (wchar_t c : wide) {
            *out << (c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
        }
    };
    // The operation is printed bare and the arguments in quotes, so an empty argument stays
    // visible as "".
    text(call.operation);
    *out << '(';
    // The separator is written before each argument but the first. A recorded setMenuItemChecked
    // with File, Open and true prints as setMenuItemChecked("File", "Open", "true"), and hide
    // prints as hide().
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        *out << (i == 0 ? "\"" : ", \"");
        // Quotes inside an argument are not escaped; the output is meant for reading, not for
        // parsing back.
        text(call.arguments[i]);
        *out << '"';
    }
    *out << ')';
}

// Actions end in record(), which appends to `calls` and then notifies `onCall`. Queries do not
// look at that list: they return a public field or a fixed value. Actions therefore never change
// what queries answer; after setVisible(L"false"), isVisible() still returns true until the test
// sets `visible` itself.
class FakeForm : public FormInterface {
public:
    explicit FakeForm(std::int32_t id, std::wstring formName = L"main", bool isTransparent = false)
        : id_(id) {
        // `name` and `transparent` are inherited, and a constructor's initialiser list cannot name
        // members of a base class, so they are assigned in the body.
        name = std::move(formName);
        transparent = isTransparent;
    }

    // Grows in call order and is never cleared by the form itself. A test that checks one step at
    // a time can clear it between steps. References to elements do not survive a later recorded
    // call, since the vector may reallocate.
    std::vector<Call> calls;
    // Called with every recorded call as it happens (benchmarks stamp the time here).
    std::function<void(const Call&)> onCall;

    // Answers of the queries.
    WindowHandle window = nullptr;
    // Returned unchanged by getWindowState(); maximize(), minimize() and restore() leave it alone.
    std::wstring windowState = L"nor";
    // A number here, while setAlpha() takes and records text. The two are not connected.
    std::int32_t alpha = 255;
    // Unaffected by show(), hide() and setVisible().
    bool visible = true;
    // What the player operations that can fail report.
    bool playerSucceeds = true;

    // Prepares the answer of getWindow() and leaves no entry in `calls`.
    void setWindow(WindowHandle w) { window = w; }

    // The calls into the movie, in order ("invokeMovieCallback" or "setCallFunctionVariable").
    std::vector<Call> movieCalls() const {
        // Returns copies, so the result stays valid while the form goes on recording.
        std::vector<Call> out;
        for (const Call& call : calls) {
            // callMovieFunction is not selected here. A call made through callMovieFunction() or
            // forwardMovieCall() has to be looked up in `calls` or counted with count().
            if (call.operation == L"invokeMovieCallback" || call.operation == L"setCallFunctionVariable") {
                out.push_back(call);
            }
        }
        return out;
    }
    // Matches the recorded name exactly, including case, and gives 0 for an operation that never
    // happened. Since forwardMovieCall() is recorded under another name,
    // count(L"forwardMovieCall") is 0 however often it is called.
    std::size_t count(const std::wstring& operation) const {
        std::size_t n = 0;
        for (const Call& call : calls) {
            // The comparison binds tighter than the conditional, which binds tighter than +=, so
            // this adds 1 for a match and 0 otherwise.
            n += call.operation == operation ? 1 : 0;
        }
        return n;
    }

    // --- queries ---
    std::int32_t getId() override { return id_; }
    WindowHandle getWindow() override { return window; }
    InstanceHandle getInstance() override {
#ifdef _WIN32
        // With a null name, Windows returns the module of the running executable, here the test
        // program, without raising its reference count.
        return GetModuleHandleW(nullptr);
#else
        return nullptr;
#endif
    }
    // There is no player behind this form, so code under test has to cope with a null handle here.
    WindowHandle getPlayerWindow() override {
        return nullptr;
    }
    bool isTopmost() override {
        return false;
    }
    // The literal has static storage, so the returned pointer remains valid even after the form is
    // destroyed.
    const wchar_t* getInitialTitle() override {
        return L"form";
    }
    // Listed with the queries because it returns a value, yet it is recorded like an action. It
    // returns at once with an empty text instead of waiting for a window to close.
    std::wstring showModal() override {
        record(L"showModal");
        return {};
    }
    std::int32_t getAlpha() override {
        return alpha;
    }
    // Fixed at 0, as are the width and the position; setHeight() and its siblings only record
    // their text.
    std::int32_t getHeight() override {
        return 0;
    }
    // Stays false whatever has been called, including show() and showModal().
    bool isCreated() override {
        return false;
    }
    std::wstring getTitle() override {
        return {};
    }
    bool isVisible() override {
        return visible;
    }
    std::int32_t getWidth() override {
        return 0;
    }
    std::wstring getWindowState() override {
        return windowState;
    }
    std::int32_t getX() override {
        return 0;
    }
    std::int32_t getY() override {
        return 0;
    }
    // Ignores the variable name and answers with an empty text. Values passed to
    // setMovieVariable() or trySetMovieVariable() are recorded but cannot be read back here.
    std::wstring getMovieVariable(const std::wstring&) override {
        return {};
    }
    const wchar_t* getAppTrayMenuMode() override {
        return L"function";
    }
    const wchar_t* getAppContextMenuMode() override {
        return L"function";
    }

    // --- the movie ---
    void callMovieFunction(const std::wstring& f, const std::wstring& a, const std::wstring& d) override {
        // The three texts are kept separately and in parameter order, without being joined or
        // interpreted.
        record(L"callMovieFunction", {f, a, d});
    }
    // Goes through the table, as the interface says of this slot.
    void forwardMovieCall(const std::wstring& f, const std::wstring& a, const std::wstring& d) override {
        // A virtual call, so a class derived from this one that overrides callMovieFunction() also
        // receives forwarded calls. It leaves one entry in `calls`, not two.
        callMovieFunction(f, a, d);
    }
    // Reports success regardless of `playerSucceeds`, which governs only the operations that go
    // through recordResult().
    bool invokeMovieCallback(const std::wstring& invokeText) override {
        record(L"invokeMovieCallback", {invokeText});
        return true;
    }
    void setCallFunctionVariable(const std::wstring& functionName, const std::wstring& joined) override {
        // `joined` stays one argument; a test compares the joined text as a whole.
        record(L"setCallFunctionVariable", {functionName, joined});
    }

    // --- actions ---
    void setShapeAt(const std::wstring& x, const std::wstring& y, const std::wstring& mask) override {
        record(L"setShapeAt", {x, y, mask});
    }
    void setSizeLimits(const std::wstring& maxW, const std::wstring& maxH, const std::wstring& minW,
                       const std::wstring& minH) override {
        // The maximum pair comes before the minimum pair, as in the parameters. Expected calls in
        // tests must follow that order.
        record(L"setSizeLimits", {maxW, maxH, minW, minH});
    }
    void disableDropFiles() override {
        record(L"disableDropFiles");
    }
    void enableDropFiles() override {
        record(L"enableDropFiles");
    }
    void gotoFrame(const std::wstring& frame) override {
        record(L"gotoFrame", {frame});
    }
    void gotoLabel(const std::wstring& label) override {
        record(L"gotoLabel", {label});
    }
    void hide() override {
        record(L"hide");
    }
    void clearShape() override {
        record(L"clearShape");
    }
    // Only the fact of the call is recorded; the pointer is neither read nor stored.
    void reserved17(void*) override {
        record(L"reserved17");
    }
    void maximize() override {
        record(L"maximize");
    }
    void minimize() override {
        record(L"minimize");
    }
    void restore() override {
        record(L"restore");
    }
    void focus() override {
        record(L"focus");
    }
    void setStatusText(const std::wstring& text) override {
        record(L"setStatusText", {text});
    }
    void shake(const std::wstring& count) override {
        record(L"shake", {count});
    }
    void show() override {
        record(L"show");
    }
    void reserved25(void*) override {
        record(L"reserved25");
    }
    void moveToMonitor(const std::wstring& index) override {
        record(L"moveToMonitor", {index});
    }
    void setShape(const std::wstring& mask) override {
        record(L"setShape", {mask});
    }
    void showStatusBar() override {
        record(L"showStatusBar");
    }
    void startDrag() override {
        record(L"startDrag");
    }
    void stopDrag() override {
        record(L"stopDrag");
    }
    void hideStatusBar() override {
        record(L"hideStatusBar");
    }
    // The text is recorded as received, with no parsing or range check, so a test sees exactly
    // what the caller passed.
    void setAlpha(const std::wstring& a) override {
        record(L"setAlpha", {a});
    }
    void setBaseURL(const std::wstring& url) override {
        record(L"setBaseURL", {url});
    }
    void setBgColor(const std::wstring& color) override {
        record(L"setBgColor", {color});
    }
    void setHeight(const std::wstring& h) override {
        record(L"setHeight", {h});
    }
    void setTitle(const std::wstring& title) override {
        record(L"setTitle", {title});
    }
    void setTitleUnicode(const std::wstring& title) override {
        record(L"setTitleUnicode", {title});
    }
    void setVisible(const std::wstring& v) override {
        record(L"setVisible", {v});
    }
    void setWidth(const std::wstring& w) override {
        record(L"setWidth", {w});
    }
    void setX(const std::wstring& x) override {
        record(L"setX", {x});
    }
    void setY(const std::wstring& y) override {
        record(L"setY", {y});
    }
    // Flags are stored as texts because Call holds nothing else: showMaxButton(false) is recorded
    // with the argument "false".
    void showMaxButton(bool show) override {
        record(L"showMaxButton", {text(show)});
    }
    void showMinButton(bool show) override {
        record(L"showMinButton", {text(show)});
    }
    void showSysMenu(bool show) override {
        record(L"showSysMenu", {text(show)});
    }
    void close() override {
        record(L"close");
    }
    void setStyle(const std::wstring& style) override {
        record(L"setStyle", {style});
    }
    void reserved57(void*) override {
        record(L"reserved57");
    }
    void setLeftMouseButton(const std::wstring& mode) override {
        record(L"setLeftMouseButton", {mode});
    }
    void setMiddleMouseButton(const std::wstring& mode) override {
        record(L"setMiddleMouseButton", {mode});
    }
    void setRightMouseButton(const std::wstring& mode) override {
        record(L"setRightMouseButton", {mode});
    }
    // Recorded under its own name, apart from trySetMovieVariable, so a test can tell which of the
    // two the code chose.
    void setMovieVariable(const std::wstring& n, const std::wstring& v) override {
        record(L"setMovieVariable", {n, v});
    }
    // The call is recorded even when `playerSucceeds` is false, so a test can check both the
    // attempt and how the caller handles the refusal. Mode 2 is stored as "2".
    bool setScaleMode(std::int32_t mode) override {
        return recordResult(L"setScaleMode", {number(mode)});
    }
    bool setAlignMode(std::int32_t mode) override {
        return recordResult(L"setAlignMode", {number(mode)});
    }
    bool loadMovieIntoLevel(std::int32_t level, const std::wstring& url) override {
        return recordResult(L"loadMovieIntoLevel", {number(level), url});
    }
    bool trySetBaseURL(const std::wstring& url) override {
        return recordResult(L"trySetBaseURL", {url});
    }
    bool trySetMovieVariable(const std::wstring& n, const std::wstring& v) override {
        return recordResult(L"trySetMovieVariable", {n, v});
    }
    void enableExitHandler() override {
        record(L"enableExitHandler");
    }

    // --- menus, tray and context menu ---
    void addMenuSeparator(const std::wstring& menu) override {
        record(L"addMenuSeparator", {menu});
    }
    void addMenu(const std::wstring& menu) override {
        record(L"addMenu", {menu});
    }
    void addMenuItem(const std::wstring& menu, const std::wstring& item) override {
        record(L"addMenuItem", {menu, item});
    }
    void setMenuItemChecked(const std::wstring& menu, const std::wstring& item, bool on) override {
        // The flag comes last, after the texts that identify the item. The enabled and visible
        // variants, and those of the tray and context menus, keep the same order.
        record(L"setMenuItemChecked", {menu, item, text(on)});
    }
    void setMenuItemEnabled(const std::wstring& menu, const std::wstring& item, bool on) override {
        record(L"setMenuItemEnabled", {menu, item, text(on)});
    }
    void setMenuItemVisible(const std::wstring& menu, const std::wstring& item, bool on) override {
        record(L"setMenuItemVisible", {menu, item, text(on)});
    }
    void removeMenu(const std::wstring& menu) override {
        record(L"removeMenu", {menu});
    }
    void removeMenuItem(const std::wstring& menu, const std::wstring& item) override {
        record(L"removeMenuItem", {menu, item});
    }
    void setMenuHandlerMode(const std::wstring& mode) override {
        record(L"setMenuHandlerMode", {mode});
    }
    void removeTrayIcon() override {
        record(L"removeTrayIcon");
    }
    void addTrayMenuSeparator() override {
        record(L"addTrayMenuSeparator");
    }
    void addTrayMenuItem(const std::wstring& item) override {
        record(L"addTrayMenuItem", {item});
    }
    void setTrayMenuItemChecked(const std::wstring& item, bool on) override {
        record(L"setTrayMenuItemChecked", {item, text(on)});
    }
    void setTrayMenuItemEnabled(const std::wstring& item, bool on) override {
        record(L"setTrayMenuItemEnabled", {item, text(on)});
    }
    void setTrayMenuItemVisible(const std::wstring& item, bool on) override {
        record(L"setTrayMenuItemVisible", {item, text(on)});
    }
    void removeTrayMenuItem(const std::wstring& item) override {
        record(L"removeTrayMenuItem", {item});
    }
    void setTrayIcon(const std::wstring& path) override {
        record(L"setTrayIcon", {path});
    }
    void showBalloon(const std::wstring& title, const std::wstring& body, const std::wstring& type,
                     std::int32_t timeoutMs, const std::wstring& clickFunction) override {
        // The timeout is the fourth of five arguments, as decimal text: 5000 becomes "5000".
        record(L"showBalloon", {title, body, type, number(timeoutMs), clickFunction});
    }
    void showTrayIcon() override {
        record(L"showTrayIcon");
    }
    void setTrayMenuHandlerMode(const std::wstring& mode) override {
        record(L"setTrayMenuHandlerMode", {mode});
    }
    void setTrayIconHint(const std::wstring& hint) override {
        record(L"setTrayIconHint", {hint});
    }
    void disableContextMenu() override {
        record(L"disableContextMenu");
    }
    void enableContextMenu() override {
        record(L"enableContextMenu");
    }
    void addContextMenuSeparator() override {
        record(L"addContextMenuSeparator");
    }
    void addContextMenuItem(const std::wstring& item) override {
        record(L"addContextMenuItem", {item});
    }
    void setContextMenuItemChecked(const std::wstring& item, bool on) override {
        record(L"setContextMenuItemChecked", {item, text(on)});
    }
    void setContextMenuItemEnabled(const std::wstring& item, bool on) override {
        record(L"setContextMenuItemEnabled", {item, text(on)});
    }
    void setContextMenuItemVisible(const std::wstring& item, bool on) override {
        record(L"setContextMenuItemVisible", {item, text(on)});
    }
    void removeContextMenuItem(const std::wstring& item) override {
        record(L"removeContextMenuItem", {item});
    }
    void setContextMenuHandlerMode(const std::wstring& mode) override {
        record(L"setContextMenuHandlerMode", {mode});
    }
    void setAppTrayMenuMode(const std::wstring& mode) override {
        // getAppTrayMenuMode() keeps answering "function" after this call; the context menu pair
        // behaves the same way.
        record(L"setAppTrayMenuMode", {mode});
    }
    void setAppContextMenuMode(const std::wstring& mode) override {
        record(L"setAppContextMenuMode", {mode});
    }
    void setMouseMoveExits(bool exits) override {
        record(L"setMouseMoveExits", {text(exits)});
    }
    void setKeyPressExits(bool exits) override {
        record(L"setKeyPressExits", {text(exits)});
    }

private:
    // The one place that fixes the spelling of recorded flags. Tests compare these texts exactly,
    // so a change here alters every expected flag.
    static std::wstring text(bool value) {
        return value ? L"true" : L"false";
    }
    // Plain decimal without padding, with a minus sign for negative values: -1 becomes "-1".
    static std::wstring number(std::int32_t value) {
        return std::to_wstring(value);
    }

    // Every entry in `calls` is made here, which keeps the list and the notifications in the same
    // order.
    void record(const wchar_t* operation, std::vector<std::wstring> arguments = {}) {
        // The entry is stored before the callback runs, so a callback that inspects `calls`
        // already finds the current call at the end.
        calls.push_back({operation, std::move(arguments)});
        // Invoking an empty std::function throws std::bad_function_call, and most tests may leave
        // the callback unset.
        if (onCall) {
            // The callback gets a reference into the vector. If it makes the form record another
            // call, the vector may reallocate, so the reference must not be used after that; copy
            // the Call first if it is still needed.
            onCall(calls.back());
        }
    }
    // For operations whose caller learns whether the player accepted them. It has no default for
    // the arguments, so they must be passed explicitly.
    bool recordResult(const wchar_t* operation, std::vector<std::wstring> arguments) {
        record(operation, std::move(arguments));
        // Read after record() returns, so an `onCall` callback can still decide the result of the
        // very call it is being told about.
        return playerSucceeds;
    }

    // Set by the constructor and afterwards only read, by getId(). The form does not check that it
    // is unique.
    std::int32_t id_;
};

} // namespace vz::test
