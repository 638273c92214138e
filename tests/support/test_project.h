// Projects packed in the test itself, for settings a project file cannot express or that a test
// varies case by case: a one-form project, and a runtime copy with its container appended. (For a
// project written as a project file with scripted movies, see packed_project.cmake.) Portable.
#pragma once

#include "container/container_writer.h"
#include "container/marker.h"
#include "container/project_settings.h"
#include "platform/read_file.h"
#include "tests/support/fake_swf.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vz::test {

using container::Bytes;

// The movie of the test projects: a 200 x 100 stage at 12 frames per second, one frame, with a
// script for the stand-in player when one is given.
inline Bytes projectMovie(std::uint8_t version = 9, const std::string& script = {}, Bytes media = {}) {
    MovieRecipe recipe;
    recipe.version = version;
    recipe.width = 200;
    recipe.height = 100;
    recipe.fps = 12;
    recipe.background = 0x204060;
    recipe.script = script;
    recipe.media = std::move(media);
    return makeMovie(recipe);
}

// The caption of the test project's form.
inline constexpr wchar_t kTestFormTitle[] = L"Runtime test form";

inline container::FormRecord testFormRecord(std::uint8_t movieVersion = 9) {
    container::FormRecord form;
    form.formatVersion = container::kNewestFormVersion;
    form.name = L"main";
    form.x = 50;
    form.y = 40;
    form.width = 300;
    form.height = 200;
    form.visibleAtStart = true;
    form.systemMenu = true;
    form.alpha = 255;
    form.popupFrame = false;
    form.title = kTestFormTitle;
    form.movie = container::scrambleMovie(projectMovie(movieVersion));
    return form;
}

// One visible form titled kTestFormTitle, in the taskbar, application title "Runtime Test".
inline container::ProjectSettings testProject() {
    container::ProjectSettings settings;
    settings.formatVersion = container::kNewestSettingsVersion;
    settings.title = L"Runtime Test";
    settings.taskbar = true;
    settings.forms.push_back(testFormRecord());
    return settings;
}

// `host` followed by the marker and the container of `settings`.
inline Bytes withContainer(const Bytes& host, const container::ProjectSettings& settings) {
    Bytes out = host;
    const auto marker = container::containerMarker();
    out.insert(out.end(), marker.begin(), marker.end());
    const Bytes packed = container::buildContainer(settings);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

#ifdef VZ_RUNTIME_EXE
// The runtime executable built in this tree, as a Windows path (Wine maps the Unix root to Z:).
inline std::filesystem::path runtimeExecutable() {
    std::wstring path = L"Z:";
    for (const char c : std::string(VZ_RUNTIME_EXE)) {
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    }
    return std::filesystem::path(path);
}

// The runtime executable's bytes (empty when it cannot be read).
inline Bytes runtimeBytes() {
    return readWholeFile(runtimeExecutable()).value_or(Bytes());
}
#endif

} // namespace vz::test
