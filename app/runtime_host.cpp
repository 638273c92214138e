/*
 * Passes what the built-in modules ask of their host on to the one RuntimeApp, its settings and
 * the module registry. The host object holds no state of its own: its methods fetch the
 * application at the moment of the call, so answers follow the forms, variables and settings as
 * they are then. Installing it only registers a pointer.
 */
#include "app/runtime_host.h"

#include "app/form_settings_conversion.h"
#include "app/runtime_app.h"
#include "bridge/movie_delivery.h"
#include "modules/module_registry.h"

#include <filesystem>

namespace vz {

namespace {

class RuntimeBuiltinHost final : public BuiltinHost {
public:
    FormInterface* mainForm() override { return app().mainForm(); }

    std::vector<FormInterface*> forms() override {
        // A vector of Form pointers does not convert to a vector of FormInterface pointers, so the
        // list is rebuilt with each pointer converted.
        std::vector<FormInterface*> list;
        for (Form* form : app().forms()) {
            list.push_back(form);
        }
        return list;
    }

    std::int32_t formCount() override { return app().formCount(); }
    FormInterface* findForm(std::int32_t id) override { return ModuleRegistry::instance().findForm(id); }
    void requestExit(std::int32_t code) override { app().requestExit(code); }
    void closeOrQuitMainForm() override { app().closeMainForm(); }
    std::wstring globalVariable(const std::wstring& name) override { return app().globalVariable(name); }
    std::wstring secureVariable(const std::wstring& name) override { return app().secureVariable(name); }
    std::wstring title() override { return app().title(); }
    void setTitle(const std::wstring& title) override { app().setTitle(title); }

    void setMinimizeToTray(bool toTray) override { app().setMinimizeToTray(toTray); }
    void minimizeApplication(std::int32_t formId) override { app().minimizeApplication(formId); }

    bool createRunTimeForm(RunTimeFormRequest request) override {
        Form* main = app().mainForm();
        // The request is moved into the settings and is spent afterwards. Without a main form the
        // new one gets a null parent window, and a null result from createForm becomes false.
        return app().createForm(runTimeFormSettings(std::move(request)),
                                main ? main->getWindow() : nullptr) != nullptr;
    }

    std::vector<std::wstring> libraryFileNames() override {
        std::vector<std::wstring> names;
        // Only the keys are copied; contents are fetched by name through libraryFile.
        for (const auto& entry : app().settings().libraryFiles) {
            names.push_back(entry.first);
        }
        return names;
    }

    std::optional<std::vector<std::uint8_t>> libraryFile(const std::wstring& name) override {
        return app().settings().libraryFile(name);
    }
    bool writeLibraryFile(const std::wstring& name, const std::wstring& path) override {
        return app().settings().writeLibraryFile(name, std::filesystem::path(path));
    }

private:
    static RuntimeApp& app() { return RuntimeApp::instance(); }
};

} // namespace

void installRuntimeBuiltinHost() {
    // Static, because the pointer handed over must outlive this function; a repeated call
    // registers the same object again.
    static RuntimeBuiltinHost host;
    setBuiltinHost(&host);
}

} // namespace vz
