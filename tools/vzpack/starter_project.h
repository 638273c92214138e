// `vzpack new DIR`: a project that `vzpack build` packs at once. The files are carried inside
// vzpack (the movie compiled from starter/main.as when vzpack was built); the texts name the
// project after its folder.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace vz::vzpack {

struct StarterFile {
    const char* name;
    std::span<const unsigned char> bytes;
};

// project.toml, README.md, main.as, main.swf and icon.ico.
std::span<const StarterFile> starterFiles();

// The file's bytes for a project named `name`: "@NAME@" in the texts becomes the name (written
// as a TOML string's content in project.toml).
std::string starterFileText(const StarterFile& file, const std::string& name);

// Writes the project into `dir` (made when missing; it must hold none of the files yet). Nothing
// with `why` when it cannot; files written before a failure are removed again.
bool writeStarterProject(const std::filesystem::path& dir, const std::string& name, std::string& why);

} // namespace vz::vzpack
