// The application's minimise operation, which the system minimise command of every form window
// and the minimize command share.
#include "app/runtime_app.h"

#include "modules/module_registry.h"

namespace vz {

void RuntimeApp::minimizeApplication(std::int32_t formId) {
    if (minimizeToTray_ && mainForm_) {
        minimizeMainFormToTray();
    } else if (formId != 0) {
        // Only a form movies can still reach: a closed one stays closed.
        if (FormInterface* form = ModuleRegistry::instance().findForm(formId)) {
            form->minimize();
        }
    } else {
        for (Form* form : formTable_.all()) {
            if (form->getId() == 0) {
                FormInterface& main = *form;
                main.minimize();
            }
        }
    }
    // To the tray or not, the main form's movie hears of it.
    if (mainForm_) {
        mainForm_->raiseAppMinimize();
    }
}

void RuntimeApp::minimizeMainFormToTray() {
    // The tray icon is added (or updated) and the main form hidden; a refusal of the shell has
    // already been told to the user.
    applicationMenus_.minimizeToTray();
}

} // namespace vz
