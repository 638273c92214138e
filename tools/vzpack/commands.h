// The packer's commands, one file each; cli.cpp dispatches. Each returns the exit code: 0 done,
// 1 a file could not be written (or inspect failed), 2 a usage or project mistake or a tool or
// runtime that cannot be used; `run` returns the application's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vz::vzpack {

int buildCommand(const std::vector<std::string>& args, const std::filesystem::path& selfPath,
                 std::ostream& out, std::ostream& err);
int installerCommand(const std::vector<std::string>& args, const std::filesystem::path& selfPath,
                     std::ostream& out, std::ostream& err);
int runCommand(const std::vector<std::string>& args, const std::filesystem::path& selfPath, std::ostream& out,
               std::ostream& err);
int newCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Writes the mistake and the usage lines to `err`; returns 2.
int usageMistake(std::ostream& err, const std::string& what);

// Reads a settings version given to --format-version (1 to 2^31 - 1).
std::optional<std::int32_t> parseSettingsVersion(const std::string& text);

} // namespace vz::vzpack
