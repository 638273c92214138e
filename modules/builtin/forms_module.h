// pelk.Forms: the form properties and operations behind the script class Forms. Every command
// takes the form's name first (the bridge movie's instance id) and acts on the first form of
// that name that movies can still reach; an unknown or closed form gives an empty result and
// changes nothing. Registered after the plug-ins, so a plug-in module of the same name wins.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <cstdint>
#include <map>
#include <string>

namespace vz {

class FormInterface;

class FormsModule final : public RuntimeModule {
public:
    static FormsModule& instance();

    bool registerMethods() override;
    void tick() override {}

    // Forgets the texts remembered per form (tests).
    void resetState();

    using Arguments = builtin::Arguments;

    // Properties: get<name> answers the value, set<name> applies the value and answers the
    // value now in effect (what the bridge movie remembers for set-only properties).
    std::wstring getTitle(FormInterface& caller, const Arguments& arguments);
    std::wstring setTitle(FormInterface& caller, const Arguments& arguments);
    std::wstring setTitleUnicode(FormInterface& caller, const Arguments& arguments);
    std::wstring getAlpha(FormInterface& caller, const Arguments& arguments);
    std::wstring setAlpha(FormInterface& caller, const Arguments& arguments);
    std::wstring getBaseUrl(FormInterface& caller, const Arguments& arguments);
    std::wstring setBaseUrl(FormInterface& caller, const Arguments& arguments);
    std::wstring getBgColor(FormInterface& caller, const Arguments& arguments);
    std::wstring setBgColor(FormInterface& caller, const Arguments& arguments);
    std::wstring getIsCreated(FormInterface& caller, const Arguments& arguments);
    std::wstring getWindowState(FormInterface& caller, const Arguments& arguments);
    std::wstring setWindowState(FormInterface& caller, const Arguments& arguments);
    std::wstring getX(FormInterface& caller, const Arguments& arguments);
    std::wstring setX(FormInterface& caller, const Arguments& arguments);
    std::wstring getY(FormInterface& caller, const Arguments& arguments);
    std::wstring setY(FormInterface& caller, const Arguments& arguments);
    std::wstring getWidth(FormInterface& caller, const Arguments& arguments);
    std::wstring setWidth(FormInterface& caller, const Arguments& arguments);
    std::wstring getHeight(FormInterface& caller, const Arguments& arguments);
    std::wstring setHeight(FormInterface& caller, const Arguments& arguments);
    std::wstring getVisible(FormInterface& caller, const Arguments& arguments);
    std::wstring setVisible(FormInterface& caller, const Arguments& arguments);
    std::wstring getName(FormInterface& caller, const Arguments& arguments);
    std::wstring setId(FormInterface& caller, const Arguments& arguments);
    std::wstring setType(FormInterface& caller, const Arguments& arguments);
    std::wstring setStyle(FormInterface& caller, const Arguments& arguments);
    std::wstring setShowMaxBtn(FormInterface& caller, const Arguments& arguments);
    std::wstring setShowMinBtn(FormInterface& caller, const Arguments& arguments);
    std::wstring setShowSysBtn(FormInterface& caller, const Arguments& arguments);
    std::wstring setLeftMouseBtn(FormInterface& caller, const Arguments& arguments);

    // Operations without a property.
    std::wstring close(FormInterface& caller, const Arguments& arguments);
    std::wstring show(FormInterface& caller, const Arguments& arguments);
    std::wstring hide(FormInterface& caller, const Arguments& arguments);
    std::wstring focus(FormInterface& caller, const Arguments& arguments);
    std::wstring maximize(FormInterface& caller, const Arguments& arguments);
    std::wstring minimize(FormInterface& caller, const Arguments& arguments);
    std::wstring restore(FormInterface& caller, const Arguments& arguments);
    std::wstring shake(FormInterface& caller, const Arguments& arguments);
    std::wstring gotoFrame(FormInterface& caller, const Arguments& arguments);
    std::wstring gotoLabel(FormInterface& caller, const Arguments& arguments);
    std::wstring setMovieVariable(FormInterface& caller, const Arguments& arguments);
    std::wstring getMovieVariable(FormInterface& caller, const Arguments& arguments);
    std::wstring showModal(FormInterface& caller, const Arguments& arguments);

private:
    FormsModule();

    // The texts movies set that the form cannot report back, per form id (ids are never reused).
    std::map<std::int32_t, std::wstring> baseUrls_;
    std::map<std::int32_t, std::wstring> bgColors_;
};

} // namespace vz
