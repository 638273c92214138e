// The built-in modules' host over the running application (RuntimeApp, its forms and the module
// registry). Start-up installs it before it registers the built-in modules.
#pragma once

#include "modules/builtin/builtin_host.h"

namespace vz {

// Makes the application object the host of every built-in module (setBuiltinHost).
void installRuntimeBuiltinHost();

} // namespace vz
