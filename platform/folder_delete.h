// Removing a folder and everything in it.
#pragma once

#include <string>

namespace vz {

// Deletes the folder tree through the shell's file operation, silently and without confirmation
// or error boxes. Refuses (gives false, deletes nothing) an empty or relative path, a drive or
// share root and a path with wildcards, so that a bad path can never widen the deletion.
// Gives true when the folder no longer exists afterwards.
bool deleteFolderTree(const std::wstring& path);

// The checks above, without touching the disk.
bool isDeletableFolderPath(const std::wstring& path);

} // namespace vz
