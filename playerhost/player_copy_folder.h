// The private folder that holds a copy of the player control when it cannot be mapped from
// memory. Its name says who made it: "vzplayer-" + the process id in hexadecimal + "-" + an
// attempt number + ".tmp", holding the one file "player.ocx". When the control reports that it
// cannot be unloaded, the copy stays until a later start of any runtime removes it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vz {

inline constexpr wchar_t kPlayerCopyFileName[] = L"player.ocx";

// "vzplayer-<pid>-<attempt>.tmp".
std::wstring playerCopyFolderName(DWORD processId, unsigned attempt);
// The process id a folder name of that form carries; nothing for any other name.
std::optional<DWORD> playerCopyFolderOwner(const std::wstring& name);

// Removes, under `tempPath` (ending with a backslash), the copies that processes which no longer
// run left behind: folders named as above whose only entry is the copy's file. Folders of a
// running process (or of one whose state cannot be read), folders holding anything else, and
// copies still in use stay. Reports nothing.
void removeStalePlayerCopies(const std::wstring& tempPath);

} // namespace vz
