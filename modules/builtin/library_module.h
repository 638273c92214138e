// pelk.Application.Library: the files embedded in the project container, written to disk or
// handed to the movie as text.
#pragma once

#include "modules/builtin/builtin_support.h"
#include "sdk/runtime_module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vz {

class FormInterface;

class LibraryModule final : public RuntimeModule {
public:
    static LibraryModule& instance();

    bool registerMethods() override;
    void tick() override {}

    std::wstring extractAllToDir(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring extractAllToExecPath(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring extractToExecPath(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring extractToFile(FormInterface& form, const builtin::Arguments& arguments);
    std::wstring extractToVar(FormInterface& form, const builtin::Arguments& arguments);

private:
    LibraryModule();
};

namespace builtin {

// The folder with a backslash appended unless it already ends with one.
std::wstring withTrailingBackslash(const std::wstring& folder);

// Bytes read as text, each byte the character of the same value (0..255), up to the first zero
// byte.
std::wstring bytesAsText(const std::vector<std::uint8_t>& bytes);

// Writes one library file to the path: nothing when the name or path is empty or the project
// holds no such file. The file is created or replaced whole; a failed write leaves no file.
// Folders on the way are not created. True when the file was written.
bool extractLibraryFile(const std::wstring& name, const std::wstring& path);

} // namespace builtin
} // namespace vz
