// The vzpack command line: build and inspect.
#include "tools/vzpack/vzpack.h"

#include "container/container_reader.h"
#include "container/container_writer.h"
#include "container/marker.h"
#include "platform/read_file.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace vz::vzpack {
namespace {

constexpr char kUsage[] =
    "usage: vzpack build PROJECT.toml -o OUT.exe [--runtime RUNTIME.exe] [--format-version N]\n"
    "       vzpack inspect FILE";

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
    std::filesystem::path runtimePath;
    if (runtime) {
        runtimePath = pathFromUtf8(*runtime);
    } else {
        runtimePath = selfPath.parent_path() / kDefaultRuntimeName;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(runtimePath, ec)) {
            err << "vzpack: no --runtime given and " << kDefaultRuntimeName << " is not beside vzpack ("
                << pathToUtf8(runtimePath) << ")\n";
            return 2;
        }
    }

    std::vector<ProjectError> errors;
    const LoadedProject loaded = loadProject(pathFromUtf8(*project), version, errors);
    if (!errors.empty()) {
        std::stable_sort(errors.begin(), errors.end(),
                         [](const ProjectError& a, const ProjectError& b) { return a.line < b.line; });
        for (const auto& e : errors) {
            err << e.text() << "\n";
        }
        return 2;
    }
    const auto runtimeBytes = readWholeFile(runtimePath);
    if (!runtimeBytes) {
        err << "vzpack: cannot read the runtime " << pathToUtf8(runtimePath) << "\n";
        return 2;
    }
    // A runtime that already carries a marker would hide the new container behind the old one.
    const auto marker = container::containerMarker();
    const auto found = std::search(runtimeBytes->begin(), runtimeBytes->end(), marker.begin(), marker.end());
    if (found != runtimeBytes->end()) {
        err << "vzpack: the runtime " << pathToUtf8(runtimePath)
            << " already holds a container marker at byte offset " << (found - runtimeBytes->begin())
            << " (is it a packed project?)\n";
        return 2;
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
    container::Bytes file = *runtimeBytes;
    file.insert(file.end(), marker.begin(), marker.end());
    file.insert(file.end(), containerBytes.begin(), containerBytes.end());
    std::string why;
    if (!writeAtomically(pathFromUtf8(*output), file, why)) {
        err << "vzpack: " << why << "\n";
        return 1;
    }
    out << "vzpack: wrote " << *output << " (" << file.size() << " bytes; container at byte offset "
        << runtimeBytes->size() + marker.size() << ", settings version " << loaded.settings.formatVersion
        << ", " << loaded.settings.forms.size() << " form(s))\n";
    return 0;
}

int inspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) {
        return usage(err, "inspect needs exactly one file");
    }
    container::ProjectSettings settings;
    container::ReadError error;
    std::uint64_t offset = 0;
    if (!container::loadContainer(pathFromUtf8(args[1]), settings, &error, &offset)) {
        err << "vzpack: " << args[1] << ": " << error.what << " at byte offset " << error.offset << "\n";
        return 1;
    }
    out << inspectJson(args[1], offset, settings);
    return 0;
}

} // namespace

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
