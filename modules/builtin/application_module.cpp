/*
 * Carries out the commands that movies call on pelk.Application: quitting, window control, forms
 * created at run time, system values, speech and printing. registerMethods binds each name to a
 * method, which gets the calling form and the text arguments and answers with text. Work on the
 * application goes through builtinHost(), which may be null, so each command that needs it checks
 * first and gives a neutral answer. Some commands act on the calling form, others on the main form
 * whoever calls. The module is one shared object, so the modal result and the full-screen state
 * are common to all forms.
 */
#include "modules/builtin/application_module.h"

#include "bridge/movie_delivery.h"
#include "bridge/wire_format.h"
#include "modules/builtin/builtin_host.h"
#include "modules/builtin/builtin_method.h"
#include "modules/builtin/print_layout.h"
#include "modules/builtin/speech.h"
#include "platform/message_box.h"
#include "platform/read_file.h"
#include "platform/win_handles.h"
#include "sdk/form_interface.h"

#include <shellapi.h>
#include <windows.h>

#include <filesystem>

namespace vz {

using builtin::argumentAt;
using builtin::Arguments;
using builtin::quoted;

namespace {

// The answer for a project variable that does not exist. projectVariableResult compares the host's
// value with this text, so the two must stay the same.
constexpr wchar_t kNotFound[] = L"pelk_notfound";

// The full path of a module's file, however long.
std::wstring moduleFileName(HMODULE module) {
    // A path that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length proves the path complete. The buffer then doubles, from 260 to 520 to 1040
    // characters and so on. A length of 0 is a failure and gives an empty path.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The quotes and the escaped value, built in one allocation (getGlobalVar runs at every call of
// some movies).
std::wstring projectVariableResult(const std::wstring& value) {
    if (value == kNotFound) {
        return quoted(kNotFound);
    }
    std::wstring out;
    out.reserve(value.size() + 2);
    out += L'"';
    appendEscapedQuotedResult(out, value);
    out += L'"';
    return out;
}

} // namespace

namespace builtin {

// Index 0 is the program itself and is not handed out. For a command line of app.exe /a b the
// count is 3: index 1 gives /a, index 2 gives b, and 0, 3 or a negative index gives a quoted empty
// text.
std::wstring commandLineParameter(const wchar_t* commandLine, std::int32_t index) {
    int count = 0;
    const UniqueArgumentList parameters(CommandLineToArgvW(commandLine, &count));
    if (!parameters || index < 1 || index >= count) {
        return quoted(L"");
    }
    return quoted(parameters.get()[index]);
}

std::wstring environmentValue(const std::wstring& name) {
    // The usual buffer holds 2048 characters; a longer value is read again at its full size, so
    // the movie gets the whole value instead of a cut or an empty one.
    std::wstring value(2048, L'\0');
    // A value of 3000 characters makes the first call return 3001; the second call, with a buffer
    // of that size, returns 3000, which is smaller and ends the loop. It is a loop and not one
    // retry because another thread may lengthen the variable between two calls.
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length =
            GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        // A missing variable and an empty one both give 0 here, so callers cannot tell them apart.
        if (length == 0) {
            return {};
        }
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        // Too small: length is the size needed, terminator included.
        value.assign(length, L'\0');
    }
}

// The comparison is exact, including upper and lower case. An unknown keyword is no error: it gets
// {0, 0}, the same choice as standard.
WindowTypeChoice windowTypeFromKeyword(const std::wstring& keyword) {
    struct Entry {
        const wchar_t* keyword;
        WindowTypeChoice choice;
    };
    static constexpr Entry kTable[] = {
        {L"standard", {0, 0}},     {L"sizeablestandard", {1, 0}}, {L"tool", {2, 0}},
        {L"sizeabletool", {3, 0}}, {L"dialog", {4, 0}},           {L"noborder", {5, 0}},
        {L"transparent", {0, 3}},
    };
    for (const Entry& entry : kTable) {
        if (keyword == entry.keyword) {
            return entry.choice;
        }
    }
    return {0, 0};
}

} // namespace builtin

ApplicationModule::ApplicationModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Application") {}

// builtInModules hands out a pointer to this object, so it has to be the one static instance and
// not a temporary.
ApplicationModule& ApplicationModule::instance() {
    static ApplicationModule module;
    return module;
}

void ApplicationModule::resetState() {
    // savedStyle_ means something only while fullScreen_ is true, so the two are reset together.
    modalResult_.clear();
    fullScreen_ = false;
    savedStyle_ = 0;
}

bool ApplicationModule::registerMethods() {
    using Command = std::wstring (ApplicationModule::*)(FormInterface&, const Arguments&);
    // Several names may share one method: the Unicode variants give the same answer as the plain
    // names, as all the text here is wide already. Names bound to noEffect are registered so that
    // a movie calling them gets an empty answer. A new command needs a row here as well as its
    // method.
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        {L"bArray", &ApplicationModule::noEffect},
        {L"bringToFront", &ApplicationModule::bringToFront},
        {L"createForm", &ApplicationModule::createForm},
        {L"delay", &ApplicationModule::delay},
        {L"deleteForm", &ApplicationModule::noEffect},
        {L"doEvents", &ApplicationModule::noEffect},
        {L"enableExitHandler", &ApplicationModule::enableExitHandler},
        {L"exit", &ApplicationModule::exit},
        {L"exitWithCode", &ApplicationModule::exitWithCode},
        {L"exitWithModalResult", &ApplicationModule::exitWithModalResult},
        {L"getCMDParams", &ApplicationModule::getCMDParams},
        {L"getEnvVar", &ApplicationModule::getEnvVar},
        {L"getFormNames", &ApplicationModule::getFormNames},
        {L"getGlobalVar", &ApplicationModule::getGlobalVar},
        {L"getSecureVar", &ApplicationModule::getSecureVar},
        {L"getfilename", &ApplicationModule::getfilename},
        {L"getfilenameUnicode", &ApplicationModule::getfilename},
        {L"getfilenameUnix", &ApplicationModule::noEffect},
        {L"getisMinimized", &ApplicationModule::getisMinimized},
        {L"getpath", &ApplicationModule::getpath},
        {L"getpathUnicode", &ApplicationModule::getpath},
        {L"getpathUnix", &ApplicationModule::noEffect},
        {L"gettitle", &ApplicationModule::gettitle},
        {L"maximize", &ApplicationModule::maximize},
        {L"minimize", &ApplicationModule::minimize},
        {L"minimizeToTray", &ApplicationModule::minimizeToTray},
        {L"printVar", &ApplicationModule::printVar},
        {L"restore", &ApplicationModule::restore},
        {L"say", &ApplicationModule::say},
        {L"sendToBack", &ApplicationModule::sendToBack},
        {L"setEnvVar", &ApplicationModule::setEnvVar},
        {L"settitle", &ApplicationModule::settitle},
        {L"shake", &ApplicationModule::shake},
        {L"showTips", &ApplicationModule::noEffect},
        {L"switchFullScreen", &ApplicationModule::switchFullScreen},
        {L"textAreaEnhance", &ApplicationModule::noEffect},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

std::wstring ApplicationModule::noEffect(FormInterface&, const Arguments&) {
    return {};
}

// --- Quitting -------------------------------------------------------------------------------

std::wstring ApplicationModule::exit(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    if (!host) {
        return {};
    }
    // The question needs both the word ask and a text. With ask alone the application quits
    // without asking.
    if (arguments.size() >= 2 && arguments[0] == L"ask") {
        // Information icon with OK and Cancel, owned by the desktop; only Cancel keeps running.
        const int answer = MessageBoxHelper::instance().show(arguments[1], L"Information",
                                                             kMessageBoxInformationOkCancel, nullptr);
        if (answer == kAnswerCancel) {
            return {};
        }
    }
    host->closeOrQuitMainForm();
    return {};
}

std::wstring ApplicationModule::exitWithCode(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    // Without an argument nothing happens; a missing code is not taken as 0.
    if (!host || arguments.empty()) {
        return {};
    }
    host->requestExit(decimalToInt(arguments[0]));
    return {};
}

std::wstring ApplicationModule::exitWithModalResult(FormInterface& form, const Arguments& arguments) {
    if (arguments.empty()) {
        return {};
    }
    // Stored before the form is hidden, so code that runs because of the hiding already finds the
    // result. There is one result for the whole module, and a later call from another form
    // replaces it.
    modalResult_ = arguments[0];
    form.hide();
    return {};
}

std::wstring ApplicationModule::enableExitHandler(FormInterface& form, const Arguments&) {
    form.enableExitHandler();
    return {};
}

// --- Windows --------------------------------------------------------------------------------

namespace {

// Switches the main form's topmost state, whichever form called. bringToFront sets the state and
// sendToBack takes it back.
void setMainTopmost(bool topmost) {
    BuiltinHost* host = builtinHost();
    FormInterface* main = host ? host->mainForm() : nullptr;
    if (!main) {
        return;
    }
    // The zeros for position and size are ignored because of the no-move and no-size flags, and
    // the window is not activated, so the keyboard focus stays where it is.
    SetWindowPos(main->getWindow(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace

std::wstring ApplicationModule::bringToFront(FormInterface&, const Arguments&) {
    setMainTopmost(true);
    return {};
}

std::wstring ApplicationModule::sendToBack(FormInterface&, const Arguments&) {
    setMainTopmost(false);
    return {};
}

std::wstring ApplicationModule::maximize(FormInterface& form, const Arguments&) {
    form.maximize();
    return {};
}

std::wstring ApplicationModule::minimize(FormInterface& form, const Arguments&) {
    if (BuiltinHost* host = builtinHost()) {
        // Goes through the host with the form's id, unlike maximize, which acts on the calling
        // form directly.
        host->minimizeApplication(form.getId());
    }
    return {};
}

std::wstring ApplicationModule::restore(FormInterface&, const Arguments&) {
    BuiltinHost* host = builtinHost();
    if (!host) {
        return {};
    }
    // A closed form may still be in the list for a moment but has left the registry: only forms
    // movies can still reach are restored.
    for (FormInterface* each : host->forms()) {
        // The pointer is compared as well as the id looked up, so a closed form is skipped even if
        // its id leads to another form.
        if (each && host->findForm(each->getId()) == each) {
            each->restore();
        }
    }
    // The event is raised once, for the main form only, after the loop has restored the forms.
    if (FormInterface* main = host->mainForm()) {
        vz::raiseMovieEvent(*main, L"onAppRestore", L"true", L"", L"AppRestore", L"Application",
                            {{L"status", L"true"}});
    }
    return {};
}

std::wstring ApplicationModule::minimizeToTray(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    // Without an argument the setting stays as it is.
    if (!host || arguments.empty()) {
        return {};
    }
    host->setMinimizeToTray(builtin::isTrueText(arguments[0]));
    return {};
}

std::wstring ApplicationModule::shake(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    FormInterface* main = host ? host->mainForm() : nullptr;
    if (!main || arguments.empty()) {
        return {};
    }
    main->shake(arguments[0]);
    return {};
}

std::wstring ApplicationModule::switchFullScreen(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    FormInterface* main = host ? host->mainForm() : nullptr;
    if (!main || arguments.empty()) {
        return {};
    }
    HWND window = main->getWindow();
    // The fullScreen_ test makes a repeated true do nothing. Otherwise the second call would save
    // the frameless style over the original one, and the frame could not be brought back. Texts
    // other than exactly true or false are ignored.
    if (arguments[0] == L"true" && !fullScreen_) {
        savedStyle_ = static_cast<std::uint32_t>(GetWindowLongW(window, GWL_STYLE));
        // Replaces the whole style, which drops the caption and borders. WS_VISIBLE has to be set
        // again here, or the style would mark a window on screen as hidden.
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        // Maximized after the style change, so that the window is sized without its frame.
        main->maximize();
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        fullScreen_ = true;
    } else if (arguments[0] == L"false" && fullScreen_) {
        main->restore();
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(savedStyle_));
        // Windows keeps using the old frame after a style change until it is told to recalculate
        // it; SWP_FRAMECHANGED does that.
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        fullScreen_ = false;
    }
    return {};
}

// The class manifest lists the title as readable and writable: a movie that reads it (the bridge
// movie asks "gettitle") gets the application title instead of an unknown-method error.
std::wstring ApplicationModule::gettitle(FormInterface&, const Arguments&) {
    BuiltinHost* host = builtinHost();
    return host ? host->title() : std::wstring();
}

std::wstring ApplicationModule::settitle(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    if (!host || arguments.empty()) {
        return {};
    }
    host->setTitle(arguments[0]);
    return {};
}

std::wstring ApplicationModule::getisMinimized(FormInterface&, const Arguments&) {
    BuiltinHost* host = builtinHost();
    FormInterface* main = host ? host->mainForm() : nullptr;
    if (!main) {
        return {};
    }
    // Only the state min gives true. Without a main form the answer is empty, which is neither
    // true nor false.
    return main->getWindowState() == L"min" ? L"true" : L"false";
}

// --- createForm -----------------------------------------------------------------------------

std::wstring ApplicationModule::createForm(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    // Seven arguments are needed, in this order: name, type keyword, movie file, x, y, width,
    // height. Further ones are ignored. The name and the file are checked before the host is
    // asked, so a refusal at these steps leaves no half-made form.
    if (!host || arguments.size() < 7) {
        return L"false";
    }
    const std::wstring& name = arguments[0];
    // Only forms that movies can still reach count: a closed form has left the registry.
    const std::int32_t count = host->formCount();
    // The count itself is included: with a count of 2 the ids 0, 1 and 2 are tried, and an id
    // without a form is skipped. getFormNames walks the same range, so a change to how ids are
    // given out affects both.
    for (std::int32_t id = 0; id <= count; ++id) {
        FormInterface* existing = host->findForm(id);
        // Names are compared exactly, so Info and info are two different forms.
        if (existing && existing->name == name) {
            return L"false";
        }
    }
    auto movie = readWholeFile(std::filesystem::path(arguments[2]));
    if (!movie) {
        return L"false";
    }
    const builtin::WindowTypeChoice type = builtin::windowTypeFromKeyword(arguments[1]);
    RunTimeFormRequest request;
    request.name = name;
    request.frameStyle = type.frameStyle;
    request.windowKind = type.windowKind;
    request.x = decimalToInt(arguments[3]);
    request.y = decimalToInt(arguments[4]);
    request.width = decimalToInt(arguments[5]);
    request.height = decimalToInt(arguments[6]);
    request.movie = std::move(*movie);
    // The request carries the whole movie, so it is moved and not copied; it must not be read
    // after this line.
    return host->createRunTimeForm(std::move(request)) ? L"true" : L"false";
}

// --- Values from the system -----------------------------------------------------------------

std::wstring ApplicationModule::delay(FormInterface&, const Arguments& arguments) {
    if (arguments.empty()) {
        return {};
    }
    const std::int32_t milliseconds = decimalToInt(arguments[0]);
    // The test also keeps out negative numbers: -1 converted to DWORD is 4294967295, which Sleep
    // takes as waiting forever. The calling thread does nothing else during the wait.
    if (milliseconds > 0) {
        Sleep(static_cast<DWORD>(milliseconds));
    }
    return {};
}

std::wstring ApplicationModule::say(FormInterface&, const Arguments& arguments) {
    if (!arguments.empty()) {
        builtin::speakText(arguments[0]);
    }
    return {};
}

std::wstring ApplicationModule::setEnvVar(FormInterface&, const Arguments& arguments) {
    if (arguments.size() >= 2) {
        // Changes the environment of this process only; programs it starts later normally inherit
        // the value, while those already running do not see it.
        SetEnvironmentVariableW(arguments[0].c_str(), arguments[1].c_str());
    }
    return {};
}

std::wstring ApplicationModule::getEnvVar(FormInterface&, const Arguments& arguments) {
    if (arguments.empty()) {
        return {};
    }
    const std::wstring value = builtin::environmentValue(arguments[0]);
    // A missing or empty variable gives an empty answer without quotes, whereas getCMDParams
    // answers a missing parameter with a quoted empty text.
    return value.empty() ? std::wstring() : quoted(value);
}

std::wstring ApplicationModule::getCMDParams(FormInterface&, const Arguments& arguments) {
    // Without an argument the index is 0, which commandLineParameter answers with a quoted empty
    // text.
    const std::int32_t index = arguments.empty() ? 0 : decimalToInt(arguments[0]);
    return builtin::commandLineParameter(GetCommandLineW(), index);
}

std::wstring ApplicationModule::getGlobalVar(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    if (!host || arguments.empty()) {
        // Without a host or a name the movie gets the same marker as for an unknown variable, so
        // it has one case to test.
        return quoted(kNotFound);
    }
    return projectVariableResult(host->globalVariable(arguments[0]));
}

std::wstring ApplicationModule::getSecureVar(FormInterface&, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    if (!host || arguments.empty()) {
        return quoted(kNotFound);
    }
    // Shares the result format of getGlobalVar; only the host's source of the value differs.
    return projectVariableResult(host->secureVariable(arguments[0]));
}

std::wstring ApplicationModule::getfilename(FormInterface&, const Arguments&) {
    // A null module means the program's executable, even when this code is part of a library.
    const std::wstring path = moduleFileName(nullptr);
    const std::size_t slash = path.rfind(L'\\');
    // C:\Kiosk\app.exe gives app.exe. A path without a backslash, or the empty path of a failed
    // query, is returned as it is.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ApplicationModule::getpath(FormInterface&, const Arguments&) {
    // The full path with the file name at its end, not just the folder.
    return moduleFileName(nullptr);
}

std::wstring ApplicationModule::getFormNames(FormInterface&, const Arguments&) {
    BuiltinHost* host = builtinHost();
    if (!host) {
        return L"[]";
    }
    std::vector<std::wstring> names;
    const std::int32_t count = host->formCount();
    for (std::int32_t id = 0; id <= count; ++id) {
        if (FormInterface* form = host->findForm(id)) {
            names.push_back(form->name);
        }
    }
    // The separator used for joining has to be the one passed to makeArrayResult.
    return makeArrayResult(joinText(names, L"|"), L"|");
}

// --- printVar -------------------------------------------------------------------------------

std::wstring ApplicationModule::printVar(FormInterface& form, const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    if (arguments.size() < 2) {
        return {};
    }
    // Printing does not depend on the host: without one the document just has an empty name.
    const std::wstring documentName = host ? host->title() : std::wstring();
    // The calling form's window is passed, not the main form's. The first argument is the text,
    // the second an on/off flag read by isTrueText.
    builtin::printTextPage(form.getWindow(), form.getInstance(), documentName, arguments[0],
                           builtin::isTrueText(arguments[1]));
    return {};
}

} // namespace vz
