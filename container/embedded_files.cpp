/*
 * Delivers a named library file either to disk or as text, both times from the unscrambled copy
 * that ProjectSettings::libraryFile returns. A failed lookup gives false or an empty string.
 */
#include "container/embedded_files.h"

#include "platform/read_file.h"
#include "platform/text_conversion.h"

#include <exception>

namespace vz::container {

bool extractEmbeddedFile(const ProjectSettings& settings, const std::wstring& name,
                         const std::wstring& path) {
    if (name.empty() || path.empty()) {
        return false;
    }
    const auto bytes = settings.libraryFile(name);
    if (!bytes) {
        return false;
    }
    try {
        return writeWholeFile(pathFromWide(path), *bytes);
    } catch (const std::exception&) {
        return false; // a path the system cannot represent
    }
}

std::wstring embeddedFileText(const ProjectSettings& settings, const std::wstring& name) {
    if (name.empty()) {
        return {};
    }
    const auto bytes = settings.libraryFile(name);
    if (!bytes) {
        return {};
    }
    // The length is passed explicitly because the bytes carry no terminating zero of their own.
    return narrowToWide(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace vz::container
