// The start-up password dialog (resource 150): a masked edit field (control 1000), OK and
// Cancel. Its caption is the project's title.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vz {

inline constexpr int kPasswordDialogResource = 150;
inline constexpr int kPasswordEditControl = 1000;
// The longest password text the dialog keeps.
inline constexpr int kPasswordMaxLength = 259;

// The typed text when the dialog ends with OK; nothing when it is cancelled, closed or cannot
// be shown.
std::optional<std::wstring> runPasswordDialog(HINSTANCE instance, const std::wstring& caption);

} // namespace vz
