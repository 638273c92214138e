// The runtime's GUI entry point.
#include "app/runtime_app.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    vz::RuntimeApp& app = vz::RuntimeApp::instance();
    if (!app.startUp(instance)) {
        // What start-up made is released now rather than at process exit, where the other
        // process-wide objects it would use may already be gone.
        app.cleanUp();
        vz::DisplayModeManager::instance().release();
        return vz::kStartUpFailedExitCode;
    }
    app.runMessageLoop();
    app.cleanUp();
    vz::DisplayModeManager::instance().release();
    return app.exitCode();
}
