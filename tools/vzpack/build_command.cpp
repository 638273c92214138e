// `vzpack build PROJECT.toml -o OUT.exe`: the packed application, signed when keys are given.
#include "tools/vzpack/commands.h"

#include "platform/text_conversion.h"
#include "tools/vzpack/packing.h"
#include "tools/vzpack/signing.h"

namespace vz::vzpack {

// Accepts plain decimal digits only, so a sign or a space is refused. Ten digits at most always
// fit a long long, which keeps stoll from throwing; the range test then does the rest:
// "2147483648" is refused, "0000000007" gives 7.
std::optional<std::int32_t> parseSettingsVersion(const std::string& text) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long long v = std::stoll(text);
    if (v < 1 || v > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(v);
}

// Reads the options, checks them, loads the project, finds the runtime, packs in memory and writes
// the output last, so a failure in an earlier step leaves the output file untouched by this
// function. It returns 0 on success, 2 for mistakes the user can mend and 1 when writing fails;
// packing supplies its own code.
int buildCommand(const std::vector<std::string>& args, const std::filesystem::path& selfPath,
                 std::ostream& out, std::ostream& err) {
    std::optional<std::string> project;
    std::optional<std::string> output;
    std::optional<std::string> runtime;
    std::optional<std::int32_t> version;
    SigningKeys keys;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index, so the value is not read again as an argument.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        // Signing options are tried first. 0 means that the argument is none of them and the
        // branches below may have it; a negative result ends the command without a further message
        // here.
        if (const int taken = takeSigningOption(args, i, keys, err); taken != 0) {
            if (taken < 0) {
                return 2;
            }
        } else if (a == "-o" || a == "--output") {
            output = next();
            if (!output) {
                return usageMistake(err, "-o needs a file name");
            }
        } else if (a == "--runtime") {
            runtime = next();
            if (!runtime) {
                return usageMistake(err, "--runtime needs a file name");
            }
        } else if (a == "--format-version") {
            const auto text = next();
            // A missing value and an unusable one both end as nullopt and share one message.
            version = text ? parseSettingsVersion(*text) : std::nullopt;
            if (!version) {
                return usageMistake(err, "--format-version needs a version number of 1 or more");
            }
        } else if (!a.empty() && a[0] == '-') {
            return usageMistake(err, "unknown option " + a);
        } else if (!project) {
            project = a;
        } else {
            return usageMistake(err, "unexpected argument " + a);
        }
    }
    if (!project) {
        return usageMistake(err, "build needs a project file");
    }
    if (!output) {
        return usageMistake(err, "build needs -o OUT.exe");
    }
    if (const auto problem = signingKeysProblem(keys)) {
        err << "vzpack: " << *problem << "\n";
        return 2;
    }
    // The project is checked first, so its mistakes are reported whether or not a runtime is found.
    bool ok = false;
    const LoadedProject loaded = loadReported(*project, version, err, ok);
    const auto runtimePath = chooseRuntime(runtime, selfPath, ok, out, err);
    // Tested only after both calls, so a faulty project does not keep the runtime from being
    // looked up.
    if (!runtimePath || !ok) {
        return 2;
    }
    int code = 0;
    const auto packed = packApplication(loaded, *runtimePath, pathFromUtf8(*output), err, code);
    if (!packed) {
        return code;
    }
    std::string why;
    // Set from inside the callback, this tells a signing failure from a write failure once
    // writeAtomically has returned false. It stays false when signing was never reached, which
    // gives exit code 1.
    bool signingFailed = false;
    auto sign = [&](const std::filesystem::path& file, std::string& reason) {
        signingFailed = !signFile(file, keys, wideToUtf8(loaded.settings.title), reason);
        return !signingFailed;
    };
    // Without keys an empty function is passed, and no signing takes place. The explicit
    // std::function gives both branches of the conditional a common type, which a lambda and
    // nullptr lack.
    if (!writeAtomically(pathFromUtf8(*output), packed->file, why,
                         keys.given() ? std::function<bool(const std::filesystem::path&, std::string&)>(sign)
                                      : nullptr)) {
        err << "vzpack: " << why << "\n";
        // Keys or a signing tool that cannot be used are the user's to mend, like a bad project.
        return signingFailed ? 2 : 1;
    }
    out << "vzpack: wrote " << *output << " (" << packed->file.size() << " bytes; container at byte offset "
        << packed->containerOffset << ", settings version " << loaded.settings.formatVersion << ", "
        << loaded.settings.forms.size() << " form(s)" << (keys.given() ? ", signed" : "") << ")\n";
    return 0;
}

} // namespace vz::vzpack
