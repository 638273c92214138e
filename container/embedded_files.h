// The library-file operations the application object offers to movies.
#pragma once

#include "container/project_settings.h"

#include <filesystem>
#include <string>

namespace vz::container {

// Writes the named library file's unscrambled bytes to `path` (created or truncated). Does nothing
// and returns false when the name or path is empty or no file has the name. A file that cannot be
// written in full is removed, so no partial file is left behind.
bool extractEmbeddedFile(const ProjectSettings& settings, const std::wstring& name, const std::wstring& path);

// The named library file as text: its bytes up to the first zero byte, each byte taken as the
// character of the same value (the C library's default-locale multibyte conversion). Empty when
// the name is empty or unknown.
std::wstring embeddedFileText(const ProjectSettings& settings, const std::wstring& name);

} // namespace vz::container
