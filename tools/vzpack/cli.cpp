// The vzpack command line: build and inspect.
#include "tools/vzpack/vzpack.h"

#include "container/container_reader.h"
#include "container/container_writer.h"
#include "container/marker.h"
#include "platform/read_file.h"
#include "tools/vzpack/runtime_resources.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vz::vzpack {
namespace {

constexpr char kUsage[] =
    "usage: vzpack build PROJECT.toml -o OUT.exe [--runtime RUNTIME.exe] [--format-version N]\n"
    "       vzpack inspect [--show-secrets] FILE";

int usage(std::ostream& err, const std::string& what) {
    err << "vzpack: " << what << "\n" << kUsage << "\n";
    return 2;
}

std::optional<std::int32_t> parseVersion(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long long v = std::stoll(text);
    if (v < 1 || v > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

// Writes next to the target and renames at the end, so a failed build never leaves a file that
// looks finished.
bool writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                     std::string& why) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::filesystem::path temp = target;
    temp += ".vzpack-" + std::to_string(stamp) + ".tmp";
    if (!writeWholeFile(temp, bytes)) {
        why = "cannot write " + pathToUtf8(temp);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // Some systems refuse to rename over an existing file: remove it and try once more.
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        std::filesystem::rename(temp, target, ec);
    }
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        why = "cannot create " + pathToUtf8(target) + ": " + ec.message();
        return false;
    }
    return true;
}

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

int build(const std::vector<std::string>& args, const std::filesystem::path& selfPath, std::ostream& out,
          std::ostream& err) {
    std::optional<std::string> project;
    std::optional<std::string> output;
    std::optional<std::string> runtime;
    std::optional<std::int32_t> version;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto next = [&](const char* option) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                return std::nullopt;
            }
            (void)option;
            return args[++i];
        };
        if (a == "-o" || a == "--output") {
            output = next("-o");
            if (!output) {
                return usage(err, "-o needs a file name");
            }
        } else if (a == "--runtime") {
            runtime = next("--runtime");
            if (!runtime) {
                return usage(err, "--runtime needs a file name");
            }
        } else if (a == "--format-version") {
            const auto text = next("--format-version");
            version = text ? parseVersion(*text) : std::nullopt;
            if (!version) {
                return usage(err, "--format-version needs a version number of 1 or more");
            }
        } else if (!a.empty() && a[0] == '-') {
            return usage(err, "unknown option " + a);
        } else if (!project) {
            project = a;
        } else {
            return usage(err, "unexpected argument " + a);
        }
    }
    if (!project) {
        return usage(err, "build needs a project file");
    }
    if (!output) {
        return usage(err, "build needs -o OUT.exe");
    }
    // The project is checked first, so its mistakes are reported whether or not a runtime is found.
    std::vector<ProjectError> errors;
    const LoadedProject loaded = loadProject(pathFromUtf8(*project), version, errors);
    std::stable_sort(errors.begin(), errors.end(),
                     [](const ProjectError& a, const ProjectError& b) { return a.line < b.line; });
    for (const auto& e : errors) {
        err << e.text() << "\n";
    }
    std::filesystem::path runtimePath;
    if (runtime) {
        runtimePath = pathFromUtf8(*runtime);
    } else {
        const auto places = defaultRuntimePlaces(selfPath);
        const auto found = std::find_if(places.begin(), places.end(), [](const std::filesystem::path& p) {
            std::error_code ec;
            return std::filesystem::is_regular_file(p, ec);
        });
        if (found == places.end()) {
            err << "vzpack: no --runtime given and no " << kDefaultRuntimeName
                << " found; build the shipped runtime (./demo.sh, or cmake --build --preset win64) or name "
                   "one "
                   "with --runtime. Looked for:\n";
            for (const auto& place : places) {
                err << "  " << pathToUtf8(place) << "\n";
            }
            return 2;
        }
        runtimePath = *found;
        if (errors.empty()) {
            out << "vzpack: runtime " << pathToUtf8(runtimePath) << "\n";
        }
    }
    if (!errors.empty()) {
        return 2;
    }
    const auto runtimeFile = readWholeFile(runtimePath);
    if (!runtimeFile) {
        err << "vzpack: cannot read the runtime " << pathToUtf8(runtimePath) << "\n";
        return 2;
    }
    // A runtime that already carries a marker would hide the new container behind the old one.
    const auto marker = container::containerMarker();
    if (const auto at = markerOffset(*runtimeFile)) {
        err << "vzpack: the runtime " << pathToUtf8(runtimePath)
            << " already holds a container marker at byte offset " << *at << " (is it a packed project?)\n";
        return 2;
    }
    container::Bytes runtimeBytes = *runtimeFile;
    if (loaded.icon || loaded.versionKeys) {
        ResourceEdits edits;
        edits.icon = loaded.icon;
        if (loaded.versionKeys) {
            edits.version = versionResource(
                versionInfoFor(*loaded.versionKeys, loaded.settings.title, pathFromUtf8(*output)));
        }
        std::string why;
        auto edited = applyResourceEdits(runtimeBytes, edits, why);
        if (!edited) {
            err << "vzpack: cannot set the icon and version information in the runtime "
                << pathToUtf8(runtimePath) << ": " << why << "\n";
            return 2;
        }
        if (markerOffset(*edited)) {
            err << "vzpack: the icon or the version information holds the 8 bytes of the container marker; "
                   "the "
                   "packed application would take them for the start of its container\n";
            return 2;
        }
        runtimeBytes = std::move(*edited);
    }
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
        return 1;
    }
    container::Bytes file = std::move(runtimeBytes);
    const std::size_t containerOffset = file.size() + marker.size();
    file.insert(file.end(), marker.begin(), marker.end());
    file.insert(file.end(), containerBytes.begin(), containerBytes.end());
    // The checksum (when the runtime has one) covers the whole file, the container included.
    refreshPeChecksum(file);
    std::string why;
    if (!writeAtomically(pathFromUtf8(*output), file, why)) {
        err << "vzpack: " << why << "\n";
        return 1;
    }
    out << "vzpack: wrote " << *output << " (" << file.size() << " bytes; container at byte offset "
        << containerOffset << ", settings version " << loaded.settings.formatVersion << ", "
        << loaded.settings.forms.size() << " form(s))\n";
    return 0;
}

int inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Secure variables and the password are printed in clear only when asked for: an inspect
    // output is easily pasted into a bug report or kept in a build log.
    bool showSecrets = false;
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--show-secrets") {
            showSecrets = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            return usage(err, "unknown option " + args[i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) {
        return usage(err, "inspect needs exactly one file");
    }
    container::ProjectSettings settings;
    container::ReadError error;
    std::uint64_t offset = 0;
    if (!container::loadContainer(pathFromUtf8(files[0]), settings, &error, &offset)) {
        err << "vzpack: " << files[0] << ": " << error.what << " at byte offset " << error.offset << "\n";
        return 1;
    }
    out << inspectJson(files[0], offset, settings, showSecrets);
    return 0;
}

} // namespace

std::vector<std::filesystem::path> defaultRuntimePlaces(const std::filesystem::path& selfPath) {
    const std::filesystem::path dir = selfPath.parent_path();
    const std::filesystem::path trees = (dir / ".." / "..").lexically_normal();
    return {dir / kDefaultRuntimeName, trees / "win64" / "shipped" / kDefaultRuntimeName,
            trees / "win32" / "shipped" / kDefaultRuntimeName};
}

int run(const std::vector<std::string>& args, const std::filesystem::path& selfPath, std::ostream& out,
        std::ostream& err) {
    try {
        if (args.empty()) {
            return usage(err, "no command");
        }
        if (args[0] == "build") {
            return build(args, selfPath, out, err);
        }
        if (args[0] == "inspect") {
            return inspect(args, out, err);
        }
        if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
            out << kUsage << "\n";
            return 0;
        }
        return usage(err, "unknown command " + args[0]);
    } catch (const std::exception& e) {
        err << "vzpack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace vz::vzpack
