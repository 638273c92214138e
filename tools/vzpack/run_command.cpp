// `vzpack run PROJECT.toml [-- ARGS]`: packs into a temporary folder, runs the application
// (through Wine where Windows programs do not run themselves) from the project's folder, and
// returns its exit code.
#include "tools/vzpack/commands.h"

#include "platform/text_conversion.h"
#include "tools/vzpack/child_process.h"
#include "tools/vzpack/packing.h"
#include "tools/vzpack/windows_names.h"

#include <cstdlib>

namespace vz::vzpack {
namespace {

#ifndef _WIN32
// The program that runs Windows programs here: $VZ_WINE, else wine or wine64 on PATH.
std::optional<std::filesystem::path> windowsProgramRunner() {
    // An empty VZ_WINE counts as unset and falls through to the search on PATH. A set value is
    // taken as it stands: a path that leads nowhere shows up only later, when runChild cannot
    // start it.
    if (const char* named = std::getenv("VZ_WINE"); named != nullptr && *named != '\0') {
        return pathFromUtf8(named);
    }
    if (auto wine = findOnPath("wine")) {
        return wine;
    }
    return findOnPath("wine64");
}
#endif

} // namespace

// Returns the child's own exit code once it has run. Before that, 2 stands for a project, runtime
// or Wine that is lacking or a child that does not start, 1 for a temporary folder or file that
// cannot be written, and packing failures bring the code packApplication sets.
int runCommand(const std::vector<std::string>& args, const std::filesystem::path& selfPath, std::ostream& out,
               std::ostream& err) {
    std::optional<std::string> project;
    std::optional<std::string> runtime;
    std::vector<std::string> applicationArgs;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // For `run p.toml -- -x`, i is 2 at the dashes and the copy begins at index 3, so "-x"
            // reaches the application unread. Dashes at the very end give an empty range.
            applicationArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (a == "--runtime") {
            if (i + 1 >= args.size()) {
                return usageMistake(err, "--runtime needs a file name");
            }
            runtime = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return usageMistake(err, "unknown option " + a + " (the application's own arguments follow --)");
        } else if (!project) {
            project = a;
        } else {
            return usageMistake(err,
                                "unexpected argument " + a + " (the application's own arguments follow --)");
        }
    }
    if (!project) {
        return usageMistake(err, "run needs a project file");
    }
    // `ok` is looked at only after the runner and the runtime have been sought too, so one attempt
    // can report several things that are lacking.
    bool ok = false;
    const LoadedProject loaded = loadReported(*project, std::nullopt, err, ok);
#ifdef _WIN32
    const bool direct = true;
    std::optional<std::filesystem::path> runner;
#else
    const bool direct = false;
    const std::optional<std::filesystem::path> runner = windowsProgramRunner();
    if (!runner) {
        err << "vzpack: running the application here needs Wine, which is not on PATH (Debian: apt-get "
               "install "
               "wine; or set VZ_WINE); `vzpack build` makes the file to run on Windows\n";
    }
#endif
    const auto runtimePath = chooseRuntime(runtime, selfPath, false, out, err);
    if (!ok || !runtimePath || (!direct && !runner)) {
        return 2;
    }

    // Named after the project's folder, as the user knows it; the run itself is in that folder,
    // where the project's files are.
    const std::filesystem::path projectPath = std::filesystem::absolute(pathFromUtf8(*project));
    const std::filesystem::path folder = projectPath.parent_path();
    // A folder name that does not convert becomes empty text. The check runs on the bare name,
    // before the extension is added; a folder "demo" gives demo.exe, or demo.scr in run mode 1.
    std::wstring name = utf8ToWide(pathToUtf8(folder.filename())).value_or(std::wstring());
    if (windowsNameProblem(name)) {
        name = L"application";
    }
    name += loaded.settings.runMode == 1 ? L".scr" : L".exe";
    std::string why;
    // Must stay in scope until runChild has returned, since the program being run lies inside this
    // folder.
    WorkFolder work(why);
    if (!work.made()) {
        err << "vzpack: " << why << "\n";
        return 1;
    }
    const std::filesystem::path exe = work.path() / pathFromUtf8(wideToUtf8(name));
    int code = 0;
    const auto packed = packApplication(loaded, *runtimePath, exe.filename(), err, code);
    if (!packed) {
        return code;
    }
    if (!writeAtomically(exe, packed->file, why)) {
        err << "vzpack: " << why << "\n";
        return 1;
    }
#ifndef _WIN32
    // Adds the owner's execute bit and keeps the others. With the error_code overload a failure
    // does not throw, and the run is tried anyway.
    std::error_code ec;
    std::filesystem::permissions(exe, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                                 ec);
#endif
    ChildOptions options;
    options.workingDirectory = folder;
    std::vector<std::string> childArgs;
    // Wine takes the program to run as its first argument and passes on what follows, so the
    // packed file has to come before the application's arguments.
    if (!direct) {
        childArgs.push_back(pathToUtf8(exe));
    }
    childArgs.insert(childArgs.end(), applicationArgs.begin(), applicationArgs.end());
    // Text still buffered here could otherwise appear after the child's own output.
    out.flush();
    const ChildOutcome ran = runChild(direct ? exe : *runner, childArgs, options);
    if (!ran.started) {
        err << "vzpack: cannot run " << (direct ? pathToUtf8(exe) : pathToUtf8(*runner)) << ": " << ran.why
            << "\n";
        return 2;
    }
    return ran.exitCode;
}

} // namespace vz::vzpack
