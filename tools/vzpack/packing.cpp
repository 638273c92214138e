/*
 * Builds a packed application in memory from a runtime executable, optional resource edits and a
 * project's container, and supplies the file handling around it. The result is laid out as
 * runtime, marker, container; the marker must not occur earlier, so the runtime is searched both
 * as read and after its resources were edited. Output goes through a temporary file beside the
 * target, and scratch work gets a folder that lives as long as its object. Failures leave their
 * message on the error stream or in `why`.
 */
#include "tools/vzpack/packing.h"

#include "container/container_reader.h"
#include "container/container_writer.h"
#include "container/marker.h"
#include "platform/read_file.h"
#include "tools/vzpack/runtime_resources.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace vz::vzpack {
namespace {

// Gives the first occurrence. An offset of 0 is a valid find, so callers test the optional and not
// the number.
std::optional<std::size_t> markerOffset(std::span<const std::uint8_t> bytes) {
    const auto marker = container::containerMarker();
    const auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    if (found == bytes.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - bytes.begin());
}

// Names the fields a project sets that its settings version does not store (they are left out).
std::vector<std::string> droppedFields(const container::ProjectSettings& s) {
    const std::int32_t v = s.formatVersion;
    struct Row {
        std::int32_t since;
        bool used;
        const char* key;
    };
    // Pairs the first settings version that stores a field with whether the project uses it. At
    // version 4 a splash image (since 6) is reported, while plugins (since 2) are not.
    const Row rows[] = {
        {2, !s.pluginModules.empty(), "plugins"},         {3, !s.secureVariables.empty(), "secure-variables"},
        {4, !s.libraryFiles.empty(), "library"},          {5, s.askPassword, "ask-password"},
        {6, !s.splashImage.empty(), "splash.image"},      {7, !s.password.empty(), "password"},
        {8, !s.trayIconImage.empty(), "tray-icon-image"}, {9, !s.globalVariables.empty(), "global-variables"},
    };
    std::vector<std::string> dropped;
    for (const auto& row : rows) {
        if (row.used && v < row.since) {
            dropped.push_back(std::string(row.key) + " (needs settings version " + std::to_string(row.since) +
                              ")");
        }
    }
    return dropped;
}

} // namespace

// Returns the project even when there were errors, so the caller has to look at `ok` before using
// it. Errors are listed by line; the stable sort keeps those of one line in the order they were
// found.
LoadedProject loadReported(const std::string& projectFile, std::optional<std::int32_t> formatVersion,
                           std::ostream& err, bool& ok) {
    std::vector<ProjectError> errors;
    LoadedProject loaded = loadProject(pathFromUtf8(projectFile), formatVersion, errors);
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ProjectError& a, const ProjectError& b) { return a.line < b.line; });
    for (const auto& e : errors) {
        err << e.text() << "\n";
    }
    ok = errors.empty();
    return loaded;
}

// A runtime named by the user is returned unchecked; packApplication reports it when it cannot be
// read. Otherwise the first default place that holds a regular file wins, so the order of the
// places is their priority.
std::optional<std::filesystem::path> chooseRuntime(const std::optional<std::string>& named,
                                                   const std::filesystem::path& selfPath, bool announce,
                                                   std::ostream& out, std::ostream& err) {
    if (named) {
        return pathFromUtf8(*named);
    }
    const auto places = defaultRuntimePlaces(selfPath);
    const auto found = std::find_if(places.begin(), places.end(), [](const std::filesystem::path& p) {
        // With the error code form, a place that cannot be examined counts as not found instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec);
    });
    if (found == places.end()) {
        err << "vzpack: no --runtime given and no " << kDefaultRuntimeName
            << " found; build the shipped runtime (./demo.sh, or cmake --build --preset win64) or name one "
               "with --runtime. Looked for:\n";
        for (const auto& place : places) {
            err << "  " << pathToUtf8(place) << "\n";
        }
        return std::nullopt;
    }
    if (announce) {
        out << "vzpack: runtime " << pathToUtf8(*found) << "\n";
    }
    return *found;
}

std::optional<PackedApplication> packApplication(const LoadedProject& loaded,
                                                 const std::filesystem::path& runtimePath,
                                                 const std::filesystem::path& outputName, std::ostream& err,
                                                 int& exitCode) {
    // Set up front so that the early returns below report 2; the failed read-back changes it to 1,
    // and success to 0.
    exitCode = 2;
    const auto runtimeFile = readWholeFile(runtimePath);
    if (!runtimeFile) {
        err << "vzpack: cannot read the runtime " << pathToUtf8(runtimePath) << "\n";
        return std::nullopt;
    }
    // A runtime that already carries a marker would hide the new container behind the old one.
    const auto marker = container::containerMarker();
    if (const auto at = markerOffset(*runtimeFile)) {
        err << "vzpack: the runtime " << pathToUtf8(runtimePath)
            << " already holds a container marker at byte offset " << *at << " (is it a packed project?)\n";
        return std::nullopt;
    }
    container::Bytes runtimeBytes = *runtimeFile;
    // With nothing to change, the runtime goes into the result without passing through the
    // resource editor.
    if (loaded.icon || loaded.versionKeys || loaded.dpiAwareness) {
        ResourceEdits edits;
        edits.icon = loaded.icon;
        if (loaded.versionKeys) {
            edits.version =
                versionResource(versionInfoFor(*loaded.versionKeys, loaded.settings.title, outputName));
        }
        if (loaded.dpiAwareness) {
            const std::string manifest = applicationManifest(*loaded.dpiAwareness);
            edits.manifest = ByteBuffer(manifest.begin(), manifest.end());
        }
        std::string why;
        auto edited = applyResourceEdits(runtimeBytes, edits, why);
        if (!edited) {
            err << "vzpack: cannot set the icon, version information and manifest in the runtime "
                << pathToUtf8(runtimePath) << ": " << why << "\n";
            return std::nullopt;
        }
        // Searched again because the edits bring in bytes from the project, such as icon pixels
        // and version texts, that the first search has not seen.
        if (markerOffset(*edited)) {
            err << "vzpack: the icon or the version information holds the 8 bytes of the container marker; "
                   "the packed application would take them for the start of its container\n";
            return std::nullopt;
        }
        runtimeBytes = std::move(*edited);
    }
    // Only a warning: packing goes on without the field.
    for (const auto& field : droppedFields(loaded.settings)) {
        err << "vzpack: warning: settings version " << loaded.settings.formatVersion << " does not store "
            << field << "; it is left out\n";
    }
    const container::Bytes containerBytes = container::buildContainer(loaded.settings, loaded.valueStorage);
    // Read it back before writing anything: what we write must be what the runtime will read.
    container::ProjectSettings check;
    container::ReadError readError;
    if (!container::parseContainer(containerBytes, check, &readError)) {
        err << "vzpack: internal error: the container does not read back (" << readError.what << ")\n";
        exitCode = 1;
        return std::nullopt;
    }
    PackedApplication packed;
    packed.file = std::move(runtimeBytes);
    // Points behind the marker, at the container's first byte: a runtime of 1000 bytes and the
    // 8-byte marker give 1008. It is computed before the appends, while the size is still the
    // runtime's.
    packed.containerOffset = packed.file.size() + marker.size();
    packed.file.insert(packed.file.end(), marker.begin(), marker.end());
    packed.file.insert(packed.file.end(), containerBytes.begin(), containerBytes.end());
    // The checksum (when the runtime has one) covers the whole file, the container included.
    refreshPeChecksum(packed.file);
    exitCode = 0;
    return packed;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& target, std::string& why) {
    std::error_code ec;
    std::filesystem::rename(from, target, ec);
    if (ec) {
        // Some systems refuse to rename over an existing file: remove it and try once more.
        std::error_code ignored;
        // A failed removal needs no report of its own: the second rename overwrites `ec` with the
        // result that counts.
        std::filesystem::remove(target, ignored);
        std::filesystem::rename(from, target, ec);
    }
    if (ec) {
        why = "cannot create " + pathToUtf8(target) + ": " + ec.message();
        return false;
    }
    return true;
}

// The target is not touched until the bytes are written and `finish`, when given, has succeeded on
// the temporary file. A failure in either step leaves an existing target as it was.
bool writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     std::string& why,
                     const std::function<bool(const std::filesystem::path&, std::string&)>& finish) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path temp = target;
    // += extends the file name without a separator, so "app.exe" becomes
    // "app.exe.vzpack-<stamp>.tmp" in the same folder, where a rename need not cross file systems.
    temp += ".vzpack-" + std::to_string(stamp) + ".tmp";
    if (!writeWholeFile(temp, bytes)) {
        why = "cannot write " + pathToUtf8(temp);
        return false;
    }
    std::error_code ignored;
    // The order matters: an empty `finish` is skipped, and a failed one prevents the replacement.
    // Either failure has set `why`, and the temporary file is removed.
    if ((finish && !finish(temp, why)) || !replaceFile(temp, target, why)) {
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

// Does not report failure by throwing: `why` is filled and `path_` stays empty, which the caller
// has to check.
WorkFolder::WorkFolder(std::string& why) {
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        why = "no temporary folder: " + ec.message();
        return;
    }
#ifdef _WIN32
    const auto pid = _getpid();
#else
    const auto pid = ::getpid();
#endif
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path path = base / ("vzpack-" + std::to_string(pid) + "-" + std::to_string(stamp));
    // create_directory returns false without an error when the folder exists already. That counts
    // as failure too, since the destructor would delete somebody else's folder.
    if (!std::filesystem::create_directory(path, ec) || ec) {
        why = "cannot make a work folder under " + pathToUtf8(base);
        return;
    }
    // Stored only once the folder has been made here, so a filled `path_` means this object owns
    // it.
    path_ = path;
}

// Removes the folder with everything in it; errors are dropped, as a destructor has no way to
// return them.
WorkFolder::~WorkFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace vz::vzpack
