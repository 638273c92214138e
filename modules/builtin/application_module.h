// pelk.Application: quitting, window state, title, command line, environment and project
// variables, printing, speech, shaking the main window and creating forms at run time.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <cstdint>
#include <string>

namespace vz {

class FormInterface;

class ApplicationModule final : public RuntimeModule {
public:
    // The process-wide module, created on first use.
    static ApplicationModule& instance();

    bool registerMethods() override;
    void tick() override {}

    // The modal result: written by exitWithModalResult, cleared and read by a form's showModal.
    void clearModalResult() { modalResult_.clear(); }
    const std::wstring& modalResult() const { return modalResult_; }

    // True while switchFullScreen holds the main form in full screen.
    bool fullScreen() const { return fullScreen_; }

    // The commands, one per method object (public so each can be reached by its method).
    std::wstring bringToFront(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring createForm(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring delay(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring enableExitHandler(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring exit(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring exitWithCode(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring exitWithModalResult(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getCMDParams(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getEnvVar(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getFormNames(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getGlobalVar(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getSecureVar(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getfilename(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getisMinimized(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring getpath(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring maximize(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring minimize(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring minimizeToTray(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring printVar(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring restore(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring say(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring sendToBack(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring setEnvVar(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring gettitle(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring settitle(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring shake(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring switchFullScreen(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring noEffect(FormInterface& form, const builtin::Arguments& arguments);

    // For tests: back to the state of a new module (modal result empty, not full screen).
    void resetState();

private:
    ApplicationModule();

    std::wstring modalResult_;
    bool fullScreen_ = false;
    // The main window's style from before full screen, put back when it ends.
    std::uint32_t savedStyle_ = 0;
};

namespace builtin {

// Parameter `index` of a command line split by the system's rules (parameter 0 is the
// program): in double quotes, unescaped, for 1 <= index < count; `""` otherwise.
std::wstring commandLineParameter(const wchar_t* commandLine, std::int32_t index);

// An environment variable's whole value, however long; nullopt-like empty when it is unset
// or empty (both give the empty result).
std::wstring environmentValue(const std::wstring& name);

// The table of createForm's window type keywords: frame style and window kind.
struct WindowTypeChoice {
    std::int32_t frameStyle;
    std::int32_t windowKind;
};
WindowTypeChoice windowTypeFromKeyword(const std::wstring& keyword);

} // namespace builtin

} // namespace vz
