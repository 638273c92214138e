// What the commands that pack share (build, installer, run): reading the project with its
// mistakes reported, finding the runtime, making the packed application, and writing files so
// that a failure leaves none behind.
#pragma once

#include "tools/vzpack/vzpack.h"

#include <functional>
#include <span>

namespace vz::vzpack {

// Reads the project and writes every mistake to `err` (in line order). `ok` tells whether there
// were none.
LoadedProject loadReported(const std::string& projectFile, std::optional<std::int32_t> formatVersion,
                           std::ostream& err, bool& ok);

// The runtime named with --runtime, or the first default place that has one (named on `out`
// when `announce`). Nothing after the places looked at were listed on `err`.
std::optional<std::filesystem::path> chooseRuntime(const std::optional<std::string>& named,
                                                   const std::filesystem::path& selfPath, bool announce,
                                                   std::ostream& out, std::ostream& err);

struct PackedApplication {
    container::Bytes file;
    std::size_t containerOffset = 0;
};

// The runtime with the project's icon, version information and manifest, its container
// appended. `outputName` is the file's name to be (the version information's default original
// file name). Nothing after the reason was written to `err`; `exitCode` is then 2 for a runtime
// that cannot be used, 1 for an internal failure.
std::optional<PackedApplication> packApplication(const LoadedProject& project,
                                                 const std::filesystem::path& runtimePath,
                                                 const std::filesystem::path& outputName, std::ostream& err,
                                                 int& exitCode);

// Writes next to the target and renames at the end, so a failed write never leaves a file that
// looks finished. `finish`, when given, works on the written temporary file before the rename
// (signs it); its failure leaves nothing either.
bool writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     std::string& why,
                     const std::function<bool(const std::filesystem::path&, std::string&)>& finish = {});

// A folder of its own under the system's temporary folder, removed with everything in it.
class WorkFolder {
public:
    explicit WorkFolder(std::string& why);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Moves a finished file over the target (removing an old one where the system will not rename
// over it).
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& target, std::string& why);

} // namespace vz::vzpack
