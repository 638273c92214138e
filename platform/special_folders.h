// The folders the runtime reports to movies: shell special folders, the system's temporary path
// and the process's current directory.
#pragma once

#include <string>

namespace vz {

// The file-system path of a shell special folder (a CSIDL value), without a final backslash;
// the empty text when the shell gives no path (unsupported id, virtual folder, failure).
std::wstring specialFolderPath(int csidl);

// The system's temporary path as the system gives it (final backslash included); empty on failure.
std::wstring systemTempPath();

// The process's current directory; empty on failure.
std::wstring currentFolder();

// The full path of the running executable; empty on failure.
std::wstring executablePath();

} // namespace vz
