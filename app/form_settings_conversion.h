// The two ways a form's settings come about: from a form record of the project (start-up) and
// from a script's createForm request (a form made at run time).
#pragma once

#include "container/project_settings.h"
#include "forms/form_settings.h"
#include "modules/builtin/builtin_host.h"

namespace vz {

// The settings of a stored form record: every field as stored, the movie unscrambled and, for a
// shaped form, the mask image unpacked. The movie moves out of the record (unscrambled in its own
// buffer, so a large movie is not held twice); the record's movie is empty afterwards. A movie
// older than version 8 is raised to version 8 first, as the bridge movie loads it so; a movie
// left in the file keeps its version byte (the bridge path raises it when it writes the movie
// out), so that it is not read into memory for that one byte.
FormSettings formSettingsFromRecord(container::FormRecord& record);

// The settings of a form created at run time (createForm): pixels, not centred, caption buttons
// and system menu on, normal state, "ExactFit" scaling, visible, opaque, no fades, Alt+F4 closes
// and Escape does not; everything else as in a fresh record.
FormSettings runTimeFormSettings(RunTimeFormRequest request);

} // namespace vz
