#include "app/runtime_host.h"

#include "app/form_settings_conversion.h"
#include "app/runtime_app.h"
#include "bridge/movie_delivery.h"
#include "modules/module_registry.h"

namespace vz {

namespace {

class RuntimeBuiltinHost final : public BuiltinHost {
public:
    FormInterface* mainForm() override { return app().mainForm(); }

    std::vector<FormInterface*> forms() override {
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

    // Read by the application's minimise operation.
    void setMinimizeToTray(bool toTray) override { minimizeToTray_ = toTray; }

    // The application's minimise operation: the calling form, or the main form when the caller
    // is the main form; then the application-minimise event on the main form.
    void minimizeApplication(std::int32_t formId) override {
        if (minimizeToTray_ && app().mainForm()) {
            // The whole application goes to the tray, whichever form asked.
            app().applicationMenus()->minimizeToTray();
        } else if (formId != 0) {
            if (FormInterface* form = ModuleRegistry::instance().findForm(formId)) {
                form->minimize();
            }
        } else {
            for (const auto& form : app().forms()) {
                if (form->getId() == 0) {
                    form->minimize();
                }
            }
        }
        if (FormInterface* main = app().mainForm()) {
            vz::raiseMovieEvent(*main, L"onAppMinimize", L"true", L"@", L"AppMinimize", L"Application",
                                {{L"status", L"true"}});
        }
    }

    bool createRunTimeForm(const RunTimeFormRequest& request) override {
        Form* main = app().mainForm();
        return app().createForm(runTimeFormSettings(request), main ? main->getWindow() : nullptr) != nullptr;
    }

    std::vector<std::wstring> libraryFileNames() override {
        std::vector<std::wstring> names;
        for (const auto& entry : app().settings().libraryFiles) {
            names.push_back(entry.first);
        }
        return names;
    }

    std::optional<std::vector<std::uint8_t>> libraryFile(const std::wstring& name) override {
        return app().settings().libraryFile(name);
    }

private:
    static RuntimeApp& app() { return RuntimeApp::instance(); }

    bool minimizeToTray_ = false;
};

} // namespace

void installRuntimeBuiltinHost() {
    static RuntimeBuiltinHost host;
    setBuiltinHost(&host);
}

} // namespace vz
