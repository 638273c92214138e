// A form and an application host that record what the built-in modules ask of them.
#pragma once

#include "modules/builtin/builtin_host.h"
#include "modules/module_registry.h"
#include "sdk/form_interface.h"
#include "tests/support/null_form.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vz::test {

// One recorded call: the operation's name and its text arguments.
struct Call {
    std::wstring operation;
    std::vector<std::wstring> arguments;
    // Equality compares the name and then the arguments in order, so a test can compare a whole
    // recorded list with an expected one.
    bool operator==(const Call&) const = default;
};

// Overrides that ask the form to act mostly go through record(), while the queries give fixed
// answers or values the test has set. Recording changes no state: after hide(), isVisible() still
// returns true.
class FakeForm final : public NullForm {
public:
    // The name is assigned in the body because it is an inherited member, which an initialiser
    // list cannot set. Without a window, getWindow() gives null until setWindow() is called.
    FakeForm(std::int32_t id, std::wstring formName, HWND window = nullptr) : id_(id), window_(window) {
        name = std::move(formName);
    }

    std::vector<Call> calls;
    // What getWindowState() reports. maximize(), minimize() and restore() leave it alone, so a
    // test that needs another state sets it here.
    std::wstring windowState = L"nor";

    void setWindow(HWND window) { window_ = window; }
    // Called with every recorded call as it happens (benchmarks stamp the time here).
    std::function<void(const Call&)> onCall;

    // The calls into the movie, in order ("invoke" or "variable" with their texts).
    std::vector<Call> movieCalls() const {
        std::vector<Call> out;
        for (const Call& call : calls) {
            // The two kinds differ in shape: an invoke carries one text, a variable carries the
            // function name and then the joined text.
            if (call.operation == L"invokeMovieCallback" || call.operation == L"setCallFunctionVariable") {
                out.push_back(call);
            }
        }
        return out;
    }
    // Matches the whole name exactly, so a misspelt operation counts as 0 rather than failing.
    std::size_t count(const std::wstring& operation) const {
        std::size_t n = 0;
        for (const Call& call : calls) {
            n += call.operation == operation ? 1 : 0;
        }
        return n;
    }

    std::int32_t getId() override { return id_; }
    WindowHandle getWindow() override { return window_; }
    InstanceHandle getInstance() override { return GetModuleHandleW(nullptr); }
    const wchar_t* getInitialTitle() override { return L"form"; }
    void callMovieFunction(const std::wstring& f, const std::wstring& a, const std::wstring& d) override {
        record(L"callMovieFunction", {f, a, d});
    }
    void forwardMovieCall(const std::wstring& f, const std::wstring& a, const std::wstring& d) override {
        // Recorded under callMovieFunction, so the list does not show which of the two was called,
        // and count(L"forwardMovieCall") stays 0.
        callMovieFunction(f, a, d);
    }
    void hide() override { record(L"hide"); }
    void maximize() override { record(L"maximize"); }
    void minimize() override { record(L"minimize"); }
    void restore() override { record(L"restore"); }
    void shake(const std::wstring& count) override { record(L"shake", {count}); }
    void show() override { record(L"show"); }
    std::int32_t getAlpha() override { return 255; }
    bool isVisible() override { return true; }
    std::wstring getWindowState() override { return windowState; }
    // This setter and the four after it report success and leave no entry in calls.
    bool setScaleMode(std::int32_t) override { return true; }
    bool setAlignMode(std::int32_t) override { return true; }
    bool loadMovieIntoLevel(std::int32_t, const std::wstring&) override { return true; }
    bool trySetBaseURL(const std::wstring&) override { return true; }
    bool trySetMovieVariable(const std::wstring&, const std::wstring&) override { return true; }
    void enableExitHandler() override { record(L"enableExitHandler"); }
    const wchar_t* getAppTrayMenuMode() override { return L"function"; }
    const wchar_t* getAppContextMenuMode() override { return L"function"; }
    void setMouseMoveExits(bool exits) override {
        record(L"setMouseMoveExits", {exits ? L"true" : L"false"});
    }
    void setKeyPressExits(bool exits) override { record(L"setKeyPressExits", {exits ? L"true" : L"false"}); }
    bool invokeMovieCallback(const std::wstring& invokeText) override {
        record(L"invokeMovieCallback", {invokeText});
        return true;
    }
    void setCallFunctionVariable(const std::wstring& functionName, const std::wstring& joined) override {
        record(L"setCallFunctionVariable", {functionName, joined});
    }

private:
    void record(const wchar_t* operation, std::vector<std::wstring> arguments = {}) {
        // Stored before the handler runs, so the handler already finds this call at the end of
        // calls.
        calls.push_back({operation, std::move(arguments)});
        // Calling an empty std::function would throw, so the handler stays optional. It receives a
        // reference into calls; a handler that makes the form record again may move the elements
        // and must not use that reference afterwards.
        if (onCall) {
            onCall(calls.back());
        }
    }

    std::int32_t id_;
    HWND window_;
};

// Answers from public members that a test fills in beforehand, and notes requests in calls or
// createRequests.
class FakeHost final : public BuiltinHost {
public:
    // Forms in creation order; the registry decides which ones movies can still reach.
    std::vector<FormInterface*> formList;
    std::map<std::wstring, std::wstring> globals;
    std::map<std::wstring, std::wstring> secures;
    std::map<std::wstring, std::vector<std::uint8_t>> library;
    std::vector<Call> calls;
    bool createSucceeds = true;
    std::vector<RunTimeFormRequest> createRequests;
    std::wstring titleText = L"App";

    FormInterface* mainForm() override {
        // The main form is the first one with id 0, wherever it stands in the list; null if there
        // is none.
        for (FormInterface* form : formList) {
            if (form->getId() == 0) {
                return form;
            }
        }
        return nullptr;
    }
    std::vector<FormInterface*> forms() override { return formList; }
    std::int32_t formCount() override { return static_cast<std::int32_t>(formList.size()); }
    // Asks the process-wide registry, not formList, so a form has to be registered there to be
    // found, and being listed here is not enough.
    FormInterface* findForm(std::int32_t id) override { return ModuleRegistry::instance().findForm(id); }
    void requestExit(std::int32_t code) override {
        calls.push_back({L"requestExit", {std::to_wstring(code)}});
    }
    void closeOrQuitMainForm() override { calls.push_back({L"closeOrQuitMainForm", {}}); }
    std::wstring globalVariable(const std::wstring& name) override { return lookup(globals, name); }
    std::wstring secureVariable(const std::wstring& name) override { return lookup(secures, name); }
    std::wstring title() override { return titleText; }
    void setTitle(const std::wstring& title) override {
        // The new text is kept as well as recorded, so a later title() returns it.
        titleText = title;
        calls.push_back({L"setTitle", {title}});
    }
    void setMinimizeToTray(bool toTray) override {
        calls.push_back({L"setMinimizeToTray", {toTray ? L"true" : L"false"}});
    }
    void minimizeApplication(std::int32_t formId) override {
        calls.push_back({L"minimizeApplication", {std::to_wstring(formId)}});
    }
    bool createRunTimeForm(const RunTimeFormRequest& request) override {
        // The request is kept even when createSucceeds is false. No form is added to formList, and
        // calls gets no entry.
        createRequests.push_back(request);
        return createSucceeds;
    }
    std::vector<std::wstring> libraryFileNames() override {
        std::vector<std::wstring> names;
        // Names come out in the map's sorted order, not in the order they were added.
        for (const auto& entry : library) {
            names.push_back(entry.first);
        }
        return names;
    }
    std::optional<std::vector<std::uint8_t>> libraryFile(const std::wstring& name) override {
        auto it = library.find(name);
        if (it == library.end()) {
            // A missing file gives no value, while a file stored with no bytes gives an empty
            // vector.
            return std::nullopt;
        }
        return it->second;
    }

private:
    static std::wstring lookup(const std::map<std::wstring, std::wstring>& table, const std::wstring& name) {
        auto it = table.find(name);
        // A name stored with an empty value returns the empty text; only an absent name gives the
        // marker.
        return it == table.end() ? L"pelk_notfound" : it->second;
    }
};

// The parameter text the bridge movie sends for these arguments (commas and double quotes
// escaped); no arguments gives the empty text, which decodes to an empty list.
inline std::wstring encodeArguments(const std::vector<std::wstring>& arguments) {
    if (arguments.empty()) {
        return {};
    }
    // The marker comes first even for a single empty argument, which keeps {""} distinct from no
    // arguments. For example, {"a,b", "c"} becomes <{loam}>a@co@b,c.
    std::wstring text = L"<{loam}>";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            text += L",";
        }
        // Only commas and double quotes are replaced. A bare comma therefore always separates two
        // arguments, and an argument already holding @co@ encodes the same as one with a comma
        // there.
        for (wchar_t c : arguments[i]) {
            if (c == L',') {
                text += L"@co@";
            } else if (c == L'"') {
                text += L"@dq@";
            } else {
                text += c;
            }
        }
    }
    return text;
}

} // namespace vz::test
