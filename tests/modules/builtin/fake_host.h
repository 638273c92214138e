// An application host that records what the built-in modules ask of it, and the parameter text
// of a call. The forms are tests/support/fake_form.h.
#pragma once

#include "modules/builtin/builtin_host.h"
#include "modules/module_registry.h"
#include "platform/read_file.h"
#include "sdk/form_interface.h"
#include "tests/support/fake_form.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vz::test {

// Stands in for the application behind the built-in modules: a test fills the public fields,
// queries are answered from them, and requests such as exit or minimize are appended to `calls` in
// order instead of being carried out. Form requests go to `createRequests` instead. Two paths
// leave the object: `findForm` asks the shared registry, so a form can be in `formList` yet not be
// found, and `writeLibraryFile` writes a real file. `formList` holds plain pointers and deletes
// nothing, so the forms must outlive their use here.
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

    // The main form is the one with id 0, wherever it stands in the list; a list without one gives
    // null.
    FormInterface* mainForm() override {
        for (FormInterface* form : formList) {
            if (form->getId() == 0) {
                return form;
            }
        }
        return nullptr;
    }
    std::vector<FormInterface*> forms() override { return formList; }
    std::int32_t formCount() override { return static_cast<std::int32_t>(formList.size()); }
    FormInterface* findForm(std::int32_t id) override { return ModuleRegistry::instance().findForm(id); }
    void requestExit(std::int32_t code) override {
        calls.push_back({L"requestExit", {std::to_wstring(code)}});
    }
    void closeOrQuitMainForm() override { calls.push_back({L"closeOrQuitMainForm", {}}); }
    std::wstring globalVariable(const std::wstring& name) override { return lookup(globals, name); }
    std::wstring secureVariable(const std::wstring& name) override { return lookup(secures, name); }
    std::wstring title() override { return titleText; }
    // Updates the stored text as well as recording the call, so a later `title()` returns the new
    // value.
    void setTitle(const std::wstring& title) override {
        titleText = title;
        calls.push_back({L"setTitle", {title}});
    }
    void setMinimizeToTray(bool toTray) override {
        calls.push_back({L"setMinimizeToTray", {toTray ? L"true" : L"false"}});
    }
    void minimizeApplication(std::int32_t formId) override {
        calls.push_back({L"minimizeApplication", {std::to_wstring(formId)}});
    }
    // The request is kept even when `createSucceeds` is false, and no form is added to `formList`
    // either way.
    bool createRunTimeForm(RunTimeFormRequest request) override {
        createRequests.push_back(std::move(request));
        return createSucceeds;
    }
    // Names come out in the map's sorted order, not in the order they were added.
    std::vector<std::wstring> libraryFileNames() override {
        std::vector<std::wstring> names;
        for (const auto& entry : library) {
            names.push_back(entry.first);
        }
        return names;
    }
    std::optional<std::vector<std::uint8_t>> libraryFile(const std::wstring& name) override {
        auto it = library.find(name);
        if (it == library.end()) {
            // No value means an unknown name; an empty file still yields an empty vector.
            return std::nullopt;
        }
        return it->second;
    }
    bool writeLibraryFile(const std::wstring& name, const std::wstring& path) override {
        auto it = library.find(name);
        // The lookup is tested first, so an unknown name returns false without touching the end
        // iterator or the disk.
        return it != library.end() && writeWholeFile(std::filesystem::path(path), it->second);
    }

private:
    static std::wstring lookup(const std::map<std::wstring, std::wstring>& table, const std::wstring& name) {
        auto it = table.find(name);
        // A missing name gives this marker text, while a variable stored as empty gives the empty
        // text.
        return it == table.end() ? L"pelk_notfound" : it->second;
    }
};

// The parameter text the bridge movie sends for these arguments (commas and double quotes
// escaped); no arguments gives the empty text, which decodes to an empty list.
inline std::wstring encodeArguments(const std::vector<std::wstring>& arguments) {
    if (arguments.empty()) {
        return {};
    }
    // The prefix keeps one empty argument, which gives just `<{loam}>`, distinct from no
    // arguments.
    std::wstring text = L"<{loam}>";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            text += L",";
        }
        // Escaping leaves bare commas as separators alone: `a,b` and `c` become
        // `<{loam}>a@co@b,c`.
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
