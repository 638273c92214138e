// The built-in modules' host over the running application (RuntimeApp, its forms and the module
// registry). Start-up installs it before it registers the built-in modules.
#pragma once

#include "modules/builtin/builtin_host.h"

namespace vz {

// Makes the application object the host of every built-in module (setBuiltinHost).
void installRuntimeBuiltinHost();

// The form record of a form created at run time (createForm): pixels, not centred, caption
// buttons and system menu on, normal state, "ExactFit" scaling, visible, opaque, no fades,
// Alt+F4 closes and Escape does not; everything else as in a fresh record.
struct FormSettings;
FormSettings runTimeFormSettings(const RunTimeFormRequest& request);

} // namespace vz
