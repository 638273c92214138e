// libFuzzer target: the settings reader on arbitrary bytes, then every accessor of what it read.
#include "container/container_reader.h"

#include <cstddef>
#include <cstdint>

// Parses the input as a container and, if that succeeds, calls the getters of the settings, forms,
// variables and library files. The results are dropped, because a run fails only by crashing or
// tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vz::container::ProjectSettings settings;
    vz::container::ReadError error;
    if (!vz::container::parseContainer(std::span<const std::uint8_t>(data, size), settings, &error)) {
        // Rejected input is a normal outcome, and settings is not read after it.
        return 0;
    }
    for (const auto& form : settings.forms) {
        (void)form.movieVersion();
        (void)form.movieBytes();
        (void)form.maskImageBytes();
    }
    (void)settings.splashImageBytes();
    (void)settings.trayIconImageBytes();
    (void)settings.pluginModuleFiles();
    for (const auto& [name, value] : settings.globalVariables) {
        (void)value.text();
    }
    for (const auto& [name, value] : settings.secureVariables) {
        (void)value.text();
    }
    for (const auto& [name, blob] : settings.libraryFiles) {
        (void)blob.contents();
    }
    return 0;
}
