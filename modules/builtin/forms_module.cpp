/*
 * Runs the script commands that read and change a form chosen by its name. The target is the form
 * named in argument 0, not the calling form, and a new value comes in argument 1. registerMethods
 * binds the command names to the member functions, which look up their form, call its
 * FormInterface and answer with text. Texts are quoted while numbers and booleans are bare, and an
 * unknown form gives an empty result. Base URLs and background colours are remembered here by form
 * id. Closing any form but the main one goes through a timer.
 */
#include "modules/builtin/forms_module.h"

#include "modules/builtin/builtin_host.h"
#include "modules/builtin/builtin_method.h"
#include "modules/builtin/form_property_values.h"
#include "sdk/form_interface.h"

#include <windows.h>

#include <map>

namespace vz {

using builtin::argumentAt;
using builtin::Arguments;
using builtin::decimalText;
using builtin::quoted;

namespace {

const wchar_t* booleanText(bool value) {
    return value ? L"true" : L"false";
}

// The first form of this name that movies can reach (closed forms are no longer registered).
FormInterface* findNamedForm(const Arguments& arguments) {
    BuiltinHost* host = builtinHost();
    const std::wstring* name = argumentAt(arguments, 0);
    if (!host || !name) {
        return nullptr;
    }
    // The list can still hold closed forms that wait to be destroyed. The id lookup must therefore
    // give back this same object; a closed form is passed over, and a later live form of the same
    // name can still be found.
    for (FormInterface* form : host->forms()) {
        if (form && form->name == *name && host->findForm(form->getId()) == form) {
            return form;
        }
    }
    return nullptr;
}

// Reads the style from the window itself, so the answer is what the window has now and not what
// was last asked for.
bool hasStyle(FormInterface& form, LONG_PTR bit) {
    return (GetWindowLongPtrW(form.getWindow(), GWL_STYLE) & bit) != 0;
}

// Closing destroys the form's player. A movie may ask from inside its own player's call, so the
// close runs from the message loop once that call has returned; the form is hidden at once.
std::map<UINT_PTR, std::int32_t>& pendingCloses() {
    // Maps a timer id to a form id. An id is kept and not a pointer because the form may be
    // destroyed before the timer fires. No lock is needed: the entries are made and used on the
    // user-interface thread.
    static std::map<UINT_PTR, std::int32_t> pending;
    return pending;
}

void CALLBACK closeLater(HWND, UINT, UINT_PTR timerId, DWORD) {
    // A Windows timer repeats until it is killed. Killing it first makes this a single shot, even
    // when no entry is found below.
    KillTimer(nullptr, timerId);
    auto& pending = pendingCloses();
    const auto entry = pending.find(timerId);
    if (entry == pending.end()) {
        return;
    }
    const std::int32_t id = entry->second;
    // The entry goes before close() runs, so the map no longer holds this timer whatever the close
    // sets off.
    pending.erase(entry);
    BuiltinHost* host = builtinHost();
    // The form is looked up afresh, since it may have gone while the timer was waiting. With no
    // host or no such form there is nothing left to close.
    if (FormInterface* form = host ? host->findForm(id) : nullptr) {
        form->close();
    }
}

} // namespace

FormsModule::FormsModule() : RuntimeModule(L"Tolvane", L"1.0.0", L"pelk.Forms") {}

FormsModule& FormsModule::instance() {
    // The registered methods keep a reference to this object, so it has to live as long as they
    // do; a function-local static gives it that lifetime.
    static FormsModule module;
    return module;
}

void FormsModule::resetState() {
    // Only the remembered texts are dropped. The forms keep their settings, and closes already
    // waiting on a timer still run.
    baseUrls_.clear();
    bgColors_.clear();
}

bool FormsModule::registerMethods() {
    using Command = std::wstring (FormsModule::*)(FormInterface&, const Arguments&);
    // Each name is the exact text a script call is matched by, so changing one breaks the movies
    // that use it. Both title getters share one function, while the two setters call different
    // form operations.
    static const std::pair<const wchar_t*, Command> kCommands[] = {
        // Properties of the script class Forms.
        {L"gettitle", &FormsModule::getTitle},
        {L"settitle", &FormsModule::setTitle},
        {L"gettitleUnicode", &FormsModule::getTitle},
        {L"settitleUnicode", &FormsModule::setTitleUnicode},
        {L"getalpha", &FormsModule::getAlpha},
        {L"setalpha", &FormsModule::setAlpha},
        {L"getbaseURL", &FormsModule::getBaseUrl},
        {L"setbaseURL", &FormsModule::setBaseUrl},
        {L"getbgColor", &FormsModule::getBgColor},
        {L"setbgColor", &FormsModule::setBgColor},
        {L"getisCreated", &FormsModule::getIsCreated},
        {L"getwindowState", &FormsModule::getWindowState},
        {L"setwindowState", &FormsModule::setWindowState},
        {L"getx", &FormsModule::getX},
        {L"setx", &FormsModule::setX},
        {L"gety", &FormsModule::getY},
        {L"sety", &FormsModule::setY},
        {L"getwidth", &FormsModule::getWidth},
        {L"setwidth", &FormsModule::setWidth},
        {L"getheight", &FormsModule::getHeight},
        {L"setheight", &FormsModule::setHeight},
        {L"getvisible", &FormsModule::getVisible},
        {L"setvisible", &FormsModule::setVisible},
        {L"getname", &FormsModule::getName},
        {L"setid", &FormsModule::setId},
        {L"settype", &FormsModule::setType},
        {L"setstyle", &FormsModule::setStyle},
        {L"setshowMaxBtn", &FormsModule::setShowMaxBtn},
        {L"setshowMinBtn", &FormsModule::setShowMinBtn},
        {L"setshowSysBtn", &FormsModule::setShowSysBtn},
        {L"setleftMouseBtn", &FormsModule::setLeftMouseBtn},
        // Operations.
        {L"close", &FormsModule::close},
        {L"show", &FormsModule::show},
        {L"hide", &FormsModule::hide},
        {L"focus", &FormsModule::focus},
        {L"maximize", &FormsModule::maximize},
        {L"minimize", &FormsModule::minimize},
        {L"restore", &FormsModule::restore},
        {L"shake", &FormsModule::shake},
        {L"gotoFrame", &FormsModule::gotoFrame},
        {L"gotoLabel", &FormsModule::gotoLabel},
        {L"setMovieVariable", &FormsModule::setMovieVariable},
        {L"getMovieVariable", &FormsModule::getMovieVariable},
        {L"showModal", &FormsModule::showModal},
    };
    builtin::addCommands(*this, kCommands);
    return true;
}

// --- caption ---

std::wstring FormsModule::getTitle(FormInterface&, const Arguments& arguments) {
    // The first parameter, the calling form, goes unused here; only the name in argument 0 picks
    // the target.
    FormInterface* form = findNamedForm(arguments);
    return form ? quoted(form->getTitle()) : std::wstring();
}

std::wstring FormsModule::setTitle(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* title = argumentAt(arguments, 1);
    if (!form || !title) {
        return {};
    }
    form->setTitle(*title);
    // The same arguments serve the getter, which reads only the name in argument 0. The script
    // thus gets the caption the form reports after the change, not an echo of the text it sent.
    return getTitle(caller, arguments);
}

std::wstring FormsModule::setTitleUnicode(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* title = argumentAt(arguments, 1);
    if (!form || !title) {
        return {};
    }
    // This form operation is the one difference from setTitle; the checks and the answer are the
    // same.
    form->setTitleUnicode(*title);
    return getTitle(caller, arguments);
}

// --- opacity, player texts ---

std::wstring FormsModule::getAlpha(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    return form ? decimalText(form->getAlpha()) : std::wstring();
}

std::wstring FormsModule::setAlpha(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    // A number outside the range is clamped, so "300" reaches the form as "255" and "-4" as "0".
    // Text that is no number, such as "abc", leaves the opacity alone, and the script still gets
    // the current value.
    if (const std::optional<std::int32_t> alpha = builtin::opacityValue(*text)) {
        form->setAlpha(decimalText(*alpha));
    }
    return getAlpha(caller, arguments);
}

std::wstring FormsModule::getBaseUrl(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    if (!form) {
        return {};
    }
    // The answer comes from the module's own map, not from the form. A form with no remembered URL
    // gives a pair of quotes with nothing between them, which a script can tell from the wholly
    // empty result for an unknown form.
    const auto known = baseUrls_.find(form->getId());
    return quoted(known == baseUrls_.end() ? std::wstring() : known->second);
}

std::wstring FormsModule::setBaseUrl(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* url = argumentAt(arguments, 1);
    if (!form || !url) {
        return {};
    }
    // The URL is remembered only when the form accepts it. After a refusal the getter goes on
    // answering with the previous one.
    if (form->trySetBaseURL(*url)) {
        baseUrls_[form->getId()] = *url;
    }
    return getBaseUrl(caller, arguments);
}

std::wstring FormsModule::getBgColor(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    if (!form) {
        return {};
    }
    // As with the base URL, this tells what was last set through setBgColor; a colour the form got
    // in another way does not show here.
    const auto known = bgColors_.find(form->getId());
    return quoted(known == bgColors_.end() ? std::wstring() : known->second);
}

std::wstring FormsModule::setBgColor(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* color = argumentAt(arguments, 1);
    if (!form || !color) {
        return {};
    }
    form->setBgColor(*color);
    // The text is kept exactly as the script wrote it, without a check of its format, and is given
    // back in the same spelling.
    bgColors_[form->getId()] = *color;
    return getBgColor(caller, arguments);
}

std::wstring FormsModule::getIsCreated(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    return form ? booleanText(form->isCreated()) : std::wstring();
}

// --- window state and visibility ---

std::wstring FormsModule::getWindowState(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    return form ? quoted(form->getWindowState()) : std::wstring();
}

std::wstring FormsModule::setWindowState(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    // Only the three words the getter answers with are accepted. Any other text, such as
    // "maximized", skips the switch, and the script gets the unchanged state.
    if (const auto state = builtin::windowStateValue(*text)) {
        switch (*state) {
        case builtin::WindowStateChoice::Maximized:
            form->maximize();
            break;
        case builtin::WindowStateChoice::Minimized:
            form->minimize();
            break;
        case builtin::WindowStateChoice::Normal:
            form->restore();
            break;
        }
    }
    return getWindowState(caller, arguments);
}

std::wstring FormsModule::getVisible(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    return form ? booleanText(form->isVisible()) : std::wstring();
}

std::wstring FormsModule::setVisible(FormInterface& caller, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    if (const std::optional<bool> visible = builtin::booleanValue(*text)) {
        // The form's operation takes text, so the checked boolean is turned back into exactly
        // "true" or "false".
        form->setVisible(booleanText(*visible));
    }
    return getVisible(caller, arguments);
}

// --- geometry: the window rectangle in screen coordinates ---

namespace {

using Getter = std::int32_t (FormInterface::*)();
using Setter = void (FormInterface::*)(const std::wstring&);

// The member pointer lets one body serve all four geometry getters.
std::wstring readNumber(const Arguments& arguments, Getter getter) {
    FormInterface* form = findNamedForm(arguments);
    return form ? decimalText((form->*getter)()) : std::wstring();
}

// Shared by the four geometry setters; low is the smallest value accepted and kMaxCoordinate the
// largest. For a width, where low is 0, " 640.9 " reaches the form as "640", while "-5" and
// "40000" change nothing.
std::wstring writeNumber(const Arguments& arguments, Getter getter, Setter setter, std::int32_t low) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    if (const auto value = builtin::numberInRange(*text, low, builtin::kMaxCoordinate)) {
        (form->*setter)(decimalText(*value));
    }
    // The getter runs whether or not a value was set, so the script sees the size or position the
    // form really has, which may differ from the one it asked for.
    return decimalText((form->*getter)());
}

} // namespace

std::wstring FormsModule::getX(FormInterface&, const Arguments& arguments) {
    return readNumber(arguments, &FormInterface::getX);
}
std::wstring FormsModule::setX(FormInterface&, const Arguments& arguments) {
    // Positions may be negative, because a monitor to the left of or above the primary one has
    // negative screen coordinates. The sizes below start from 0.
    return writeNumber(arguments, &FormInterface::getX, &FormInterface::setX, builtin::kMinPosition);
}
std::wstring FormsModule::getY(FormInterface&, const Arguments& arguments) {
    return readNumber(arguments, &FormInterface::getY);
}
std::wstring FormsModule::setY(FormInterface&, const Arguments& arguments) {
    return writeNumber(arguments, &FormInterface::getY, &FormInterface::setY, builtin::kMinPosition);
}
std::wstring FormsModule::getWidth(FormInterface&, const Arguments& arguments) {
    return readNumber(arguments, &FormInterface::getWidth);
}
std::wstring FormsModule::setWidth(FormInterface&, const Arguments& arguments) {
    return writeNumber(arguments, &FormInterface::getWidth, &FormInterface::setWidth, 0);
}
std::wstring FormsModule::getHeight(FormInterface&, const Arguments& arguments) {
    return readNumber(arguments, &FormInterface::getHeight);
}
std::wstring FormsModule::setHeight(FormInterface&, const Arguments& arguments) {
    return writeNumber(arguments, &FormInterface::getHeight, &FormInterface::setHeight, 0);
}

// --- identity: fixed for the form's life ---

std::wstring FormsModule::getName(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    return form ? quoted(form->name) : std::wstring();
}

std::wstring FormsModule::setId(FormInterface& caller, const Arguments& arguments) {
    // A form keeps its name: the answer is the name, which the bridge movie keeps as the id.
    return getName(caller, arguments);
}

std::wstring FormsModule::setType(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    // Argument 1 is not read. The type cannot be changed here, so the answer is the kind of window
    // the form already is.
    return form ? quoted(form->transparent ? L"transparent" : L"standard") : std::wstring();
}

// --- frame, caption buttons, mouse ---

std::wstring FormsModule::setStyle(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* style = argumentAt(arguments, 1);
    // An unknown name changes nothing (the form's own operation would still drop always-on-top).
    if (!form || !style || !builtin::isBorderStyleName(*style)) {
        return {};
    }
    form->setStyle(*style);
    // The accepted name is sent back as it came and is not read from the window. An empty result
    // therefore tells the script that nothing was changed.
    return quoted(*style);
}

namespace {

// Shared by the three caption switches: operation shows or hides the part, and bit is the window
// style flag that tells whether it is there. The two must belong together, or the answer describes
// another button.
std::wstring showCaptionPart(const Arguments& arguments, void (FormInterface::*operation)(bool),
                             LONG_PTR bit) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    if (const std::optional<bool> show = builtin::booleanValue(*text)) {
        (form->*operation)(*show);
    }
    // Text other than "true" or "false" skips the operation but still gets an answer, read from
    // the window style.
    return booleanText(hasStyle(*form, bit));
}

} // namespace

std::wstring FormsModule::setShowMaxBtn(FormInterface&, const Arguments& arguments) {
    return showCaptionPart(arguments, &FormInterface::showMaxButton, WS_MAXIMIZEBOX);
}
std::wstring FormsModule::setShowMinBtn(FormInterface&, const Arguments& arguments) {
    return showCaptionPart(arguments, &FormInterface::showMinButton, WS_MINIMIZEBOX);
}
std::wstring FormsModule::setShowSysBtn(FormInterface&, const Arguments& arguments) {
    return showCaptionPart(arguments, &FormInterface::showSysMenu, WS_SYSMENU);
}

std::wstring FormsModule::setLeftMouseBtn(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* mode = argumentAt(arguments, 1);
    // An unknown mode is turned away before it reaches the form, and the empty result tells the
    // script so.
    if (!form || !mode || !builtin::isButtonModeName(*mode)) {
        return {};
    }
    form->setLeftMouseButton(*mode);
    return quoted(*mode);
}

// --- operations ---

std::wstring FormsModule::close(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    if (!form) {
        return {};
    }
    if (form->getId() == 0) {
        // The main form only raises flags and hides: safe at once, and it ends the application.
        form->close();
        return {};
    }
    form->hide();
    // With a null window the system ignores the id passed in and returns a new one. The callback
    // runs only when this thread dispatches messages, so it cannot come before the entry below is
    // stored.
    const UINT_PTR timer = SetTimer(nullptr, 0, 0, closeLater);
    if (timer == 0) {
        return {};
    }
    // The form stays registered until the timer fires, so a second close in the meantime adds
    // another timer. That one finds no form under the id once the first has closed it, and does
    // nothing.
    pendingCloses()[timer] = form->getId();
    return {};
}

namespace {

// Serves the operations that take no value. The result is empty whether or not the form was found,
// so a script cannot tell the two apart.
std::wstring forward(const Arguments& arguments, void (FormInterface::*operation)()) {
    if (FormInterface* form = findNamedForm(arguments)) {
        (form->*operation)();
    }
    return {};
}

} // namespace

std::wstring FormsModule::show(FormInterface&, const Arguments& arguments) {
    return forward(arguments, &FormInterface::show);
}
std::wstring FormsModule::hide(FormInterface&, const Arguments& arguments) {
    return forward(arguments, &FormInterface::hide);
}
std::wstring FormsModule::focus(FormInterface&, const Arguments& arguments) {
    return forward(arguments, &FormInterface::focus);
}
std::wstring FormsModule::maximize(FormInterface&, const Arguments& arguments) {
    return forward(arguments, &FormInterface::maximize);
}
std::wstring FormsModule::minimize(FormInterface&, const Arguments& arguments) {
    return forward(arguments, &FormInterface::minimize);
}
std::wstring FormsModule::restore(FormInterface&, const Arguments& arguments) {
    return forward(arguments, &FormInterface::restore);
}

std::wstring FormsModule::shake(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    const std::optional<std::int64_t> count = builtin::wholeNumber(*text);
    if (!count) {
        return {};
    }
    // Every shake blocks the user-interface thread for 20 ms: a huge count would freeze the
    // application, so it is held to kMaxShakes.
    const std::int64_t held = *count > builtin::kMaxShakes ? builtin::kMaxShakes : *count;
    // Negative counts become 0, so "-3" is passed on as "0", "2.9" as "2" and "500" as "100". The
    // clamp works on the 64-bit value, which leaves the cast nothing to cut off.
    form->shake(decimalText(static_cast<std::int32_t>(held < 0 ? 0 : held)));
    return {};
}

std::wstring FormsModule::gotoFrame(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* text = argumentAt(arguments, 1);
    if (!form || !text) {
        return {};
    }
    // The upper bound is the largest signed 32-bit number. The frame is written out again from the
    // parsed value, so "12.7" reaches the form as "12"; a negative frame is ignored.
    if (const auto frame = builtin::numberInRange(*text, 0, 0x7fffffff)) {
        form->gotoFrame(decimalText(*frame));
    }
    return {};
}

std::wstring FormsModule::gotoLabel(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* label = argumentAt(arguments, 1);
    if (form && label) {
        form->gotoLabel(*label);
    }
    return {};
}

std::wstring FormsModule::setMovieVariable(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* variable = argumentAt(arguments, 1);
    const std::wstring* value = argumentAt(arguments, 2);
    // The variable needs a name, but its value may be empty, which sets it to an empty text. A
    // call without the third argument does nothing.
    if (form && variable && value && !variable->empty()) {
        form->setMovieVariable(*variable, *value);
    }
    return {};
}

std::wstring FormsModule::getMovieVariable(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    const std::wstring* variable = argumentAt(arguments, 1);
    if (!form || !variable || variable->empty()) {
        return {};
    }
    // The value is put between quotes without escaping, so a quote mark inside it reaches the
    // script unchanged.
    return quoted(form->getMovieVariable(*variable));
}

std::wstring FormsModule::showModal(FormInterface&, const Arguments& arguments) {
    FormInterface* form = findNamedForm(arguments);
    if (!form) {
        return {};
    }
    // The script's call gets its answer only when the form's showModal returns, and the text it
    // returns is sent back in quotes.
    return quoted(form->showModal());
}

} // namespace vz
